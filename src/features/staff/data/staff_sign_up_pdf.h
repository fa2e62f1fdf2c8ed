#pragma once

#include "core/print/school_letterhead.h"
#include "features/staff/domain/staff_sign_up.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::staff {

// A member of staff's sign-up details as a one-page A4 sheet in the school document frame, titled "Staff sign-up
// details" with the person's name under the title and the printer's name in the footer: the hand-over sentence, a
// box of the sheet's lines (staffSignUpSheetLines, the school code from the letterhead), how to sign up, and that
// no password is printed. Every text, labels included, comes from the catalogue (English, French or bilingual).
// Waits for the PDF fonts; a failure to load them or to write the file reaches the caller.
[[nodiscard]] QCoro::Task<QByteArray> staffCredentialsPdf(StaffSignUpDetails details,
    std::shared_ptr<const l10n::AppLocalizations> catalogue, print::SchoolLetterhead letterhead, QString printedBy);

// The label of a line in the catalogue's language.
[[nodiscard]] QString staffSignUpLabel(const l10n::AppLocalizations& texts, StaffSignUpLine line);

} // namespace quillora::staff
