/*
 * Turns stored status and gender codes into catalogue texts. Matching uses a trimmed, lower-cased
 * copy, while the fallback returns the argument untouched.
 */
#include "features/students/domain/student_labels.h"

#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::students {

QString studentStatusLabel(const l10n::AppLocalizations& texts, const QString& status)
{
    const QString code = status.trimmed().toLower();
    if (code == u"enrolled")
        return texts.studentStatusEnrolled();
    if (code == u"applicant")
        return texts.studentStatusApplicant();
    if (code == u"withdrawn")
        return texts.studentStatusWithdrawn();
    if (code == u"graduated")
        return texts.studentStatusGraduated();
    return status;
}

QString studentGenderLabel(const l10n::AppLocalizations& texts, const QString& gender)
{
    const QString code = gender.trimmed().toLower();
    // A gender of spaces alone counts as none, whereas a blank status falls through to the end of
    // its function and comes back unchanged.
    if (code.isEmpty())
        return u"-"_s;
    if (code == u"female" || code == u"f")
        return texts.addStudentGenderFemale();
    if (code == u"male" || code == u"m")
        return texts.addStudentGenderMale();
    return gender;
}

} // namespace quillora::students
