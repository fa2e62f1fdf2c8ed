#pragma once

#include "features/library/domain/library_material.h"

#include <QColor>
#include <QString>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::library {

// The name of a kind of material in a catalogue.
[[nodiscard]] QString localizedLabel(LibraryMaterialType type, const l10n::AppLocalizations& catalogue);
// The icon font's name of a kind's icon.
[[nodiscard]] QString libraryTypeIcon(LibraryMaterialType type);
// The accent colour of a kind, in cards and banners.
[[nodiscard]] QColor libraryTypeAccent(LibraryMaterialType type);

} // namespace quillora::library
