#pragma once

#include "core/print/pdf_document.h"
#include "core/print/school_letterhead.h"

#include <QColor>
#include <QString>

#include <memory>
#include <optional>

namespace quillora::l10n {
class AppLocalizations;
}

// What the three admission documents share: the page, the school frame, the greys and the printed sex.
namespace quillora::admissions::pdf {

inline const QColor labelGrey {0x61, 0x61, 0x61}; // labels and muted texts
inline const QColor lineGrey {0x75, 0x75, 0x75}; // writing lines of the form
inline const QColor ruleGrey {0xBD, 0xBD, 0xBD}; // rules of the list
inline const QColor headingGrey {0x42, 0x42, 0x42}; // headings of the list
inline const QColor boxGrey {0x9E, 0x9E, 0x9E}; // borders of the code boxes

// An A4 portrait document framed by the school document (letterhead and title on page 1, a short line on the
// later ones, who printed it and the page in every footer), ready for its body.
[[nodiscard]] print::PdfDocument framedDocument(const print::PdfTheme& theme,
    const std::shared_ptr<const l10n::AppLocalizations>& catalogue, const print::SchoolLetterhead& letterhead,
    const QString& printedBy, const QString& title);

// "Male" for "male", "Female" for "female" (exactly), in the catalogue's language; empty for any other value.
[[nodiscard]] QString sexText(const l10n::AppLocalizations& catalogue, const std::optional<QString>& gender);

} // namespace quillora::admissions::pdf
