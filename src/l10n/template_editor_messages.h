#pragma once

#include "l10n/app_localizations.h"

// The report template editor's texts with values, in the interface catalogue's language (French for "fr", else
// English). They are shown on screen only, never printed.
namespace quillora::l10n {

// After a publish: the new version's number.
[[nodiscard]] QString tbPublishedVersion(const AppLocalizations& texts, int version);

} // namespace quillora::l10n
