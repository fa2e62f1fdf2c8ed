#pragma once

#include "core/print/school_letterhead.h"
#include "features/students/domain/student_sign_up.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::students {

// The pupil's sign-up details as an A4 sheet to hand out, in the school document frame titled "Sign-up details"
// with the pupil's name under the title and the printer's name in the footer: the pupil's row, a box of what the
// pupil signs up with, a box for the parent or guardian by the guardian case, and the no-password line at the
// end. Every text comes from the catalogue (English, French or bilingual). A missing value prints "-". Waits for
// the PDF fonts; a failure to load them or to write the file reaches the caller.
[[nodiscard]] QCoro::Task<QByteArray> studentCredentialsPdf(StudentSignUpDetails details, QString fullName,
    std::shared_ptr<const l10n::AppLocalizations> catalogue, print::SchoolLetterhead letterhead, QString printedBy);

} // namespace quillora::students
