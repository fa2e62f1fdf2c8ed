/*
 * Prepares what the sign-up details show for a pupil. enrolledStudent builds the details from the
 * saved form, and the other functions read such details to choose a guardian part or print a
 * value. Missing and blank texts are treated alike.
 */
#include "features/students/domain/student_sign_up.h"

namespace quillora::students {

namespace {

std::optional<QString> trimmedOrNone(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

bool blank(const std::optional<QString>& value)
{
    return !value || value->trimmed().isEmpty();
}

} // namespace

GuardianCase guardianCaseOf(const StudentSignUpDetails& details)
{
    // Existing links win over any contact written on the record.
    if (!details.connections.isEmpty())
        return GuardianCase::connected;
    if (!blank(details.guardianEmail) || !blank(details.guardianPhone))
        return GuardianCase::notConnectedYet;
    return GuardianCase::noContact;
}

QString signUpValue(const std::optional<QString>& value)
{
    const QString trimmed = value.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? QStringLiteral("-") : trimmed;
}

bool hasStudentCode(const StudentSignUpDetails& details)
{
    return !blank(details.studentCode);
}

EnrolledStudent enrolledStudent(const EnrolmentForm& form, std::optional<QString> studentCode, int linkedParents)
{
    EnrolledStudent enrolled;
    // The outer trim removes the separating blank when one name is empty: "" and "Njoya" give
    // "Njoya".
    enrolled.fullName = (form.firstName.trimmed() + QLatin1Char(' ') + form.lastName.trimmed()).trimmed();
    StudentSignUpDetails& details = enrolled.details;
    details.studentCode = std::move(studentCode);
    details.dateOfBirth = trimmedOrNone(form.dateOfBirth);
    details.guardianName = trimmedOrNone(form.guardianName);
    details.guardianPhone = trimmedOrNone(form.guardianPhone);
    details.guardianEmail = trimmedOrNone(form.guardianEmail);
    // Two or three linked accounts still give one entry. It reuses the trimmed values, so it must
    // follow the assignments above.
    if (linkedParents >= 1)
        details.connections.append({details.guardianName.value_or(QString()), details.guardianEmail, std::nullopt});
    return enrolled;
}

} // namespace quillora::students
