#pragma once

#include <QString>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::students {

// A stored student status ("enrolled", "applicant", "withdrawn", "graduated") in the catalogue's language; a
// code the catalogue does not know is shown as stored.
[[nodiscard]] QString studentStatusLabel(const l10n::AppLocalizations& texts, const QString& status);

// A stored gender ("female" or "f", "male" or "m", in any case) in the catalogue's language; "-" when none, and
// another text as stored.
[[nodiscard]] QString studentGenderLabel(const l10n::AppLocalizations& texts, const QString& gender);

} // namespace quillora::students
