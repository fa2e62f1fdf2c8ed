#pragma once

#include "features/students/domain/guardian_connection.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillora::students {

// What a pupil's sign-up details show: the codes and date of birth the pupil claims the record with, the
// guardian contact written on the record and the parent accounts already linked to the pupil. The school code
// is the active school's, so it is not here.
struct StudentSignUpDetails {
    std::optional<QString> studentCode; // none until the record has synced back with its code
    std::optional<QString> dateOfBirth; // "YYYY-MM-DD" as stored
    std::optional<QString> guardianName;
    std::optional<QString> guardianPhone;
    std::optional<QString> guardianEmail;
    QList<GuardianConnection> connections;

    friend bool operator==(const StudentSignUpDetails&, const StudentSignUpDetails&) = default;
};

// Which guardian part the details show: parent accounts already linked; a recorded guardian e-mail or phone
// that a parent may still sign up with ("Not connected yet"); or nothing to match automatically.
enum class GuardianCase { connected, notConnectedYet, noContact };

// connected with at least one connection; else notConnectedYet when the trimmed guardian e-mail or phone is not
// empty; else noContact.
[[nodiscard]] GuardianCase guardianCaseOf(const StudentSignUpDetails& details);

// A value as the details print it: trimmed, "-" for none or an empty text.
[[nodiscard]] QString signUpValue(const std::optional<QString>& value);

// Whether the student code is known (not empty after trimming).
[[nodiscard]] bool hasStudentCode(const StudentSignUpDetails& details);

// What the enrolment form holds when the pupil has just been saved.
struct EnrolmentForm {
    QString firstName;
    QString lastName;
    QString dateOfBirth;
    QString guardianName;
    QString guardianPhone;
    QString guardianEmail;
};

// The pupil's full name and details right after an enrolment: the trimmed first name, a blank and the trimmed
// last name, trimmed as a whole; the form's date of birth and guardian values trimmed, none when empty; the code
// read after saving; and, when the service linked one or more parent accounts, one connection made from the form
// (the guardian name, "" without one, the guardian e-mail and no parent code).
struct EnrolledStudent {
    QString fullName;
    StudentSignUpDetails details;
};
[[nodiscard]] EnrolledStudent enrolledStudent(
    const EnrolmentForm& form, std::optional<QString> studentCode, int linkedParents);

} // namespace quillora::students
