#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace quillora::students {

// What is wrong with a date of birth as the enrolment form checks it: nothing; nothing typed (the pupil could
// not claim their account); or not a day of the calendar written year-month-day with four, two and two digits
// ("2010-2-3", "10/02/2010" and "2010-02-31" all fail).
enum class DateOfBirthProblem { none, missing, malformed };
[[nodiscard]] DateOfBirthProblem dateOfBirthProblem(const QString& typed);

// Whether a guardian e-mail passes: empty after trimming, or one "@" between a name and a dotted domain, without
// blanks ("a@b" fails).
[[nodiscard]] bool guardianEmailAccepted(const QString& typed);

// The body of the call that connects a new pupil to matching parent accounts: "student_id", "school_id",
// "guardian_email" and "guardian_phone", the contacts trimmed and "" (not null) when empty.
[[nodiscard]] QJsonObject linkParentsBody(
    const QString& studentId, const QString& schoolId, const QString& guardianEmail, const QString& guardianPhone);

// The number of parent accounts an answer of that call gives: its integer "linked", else 0.
[[nodiscard]] int linkedParentsOf(const QJsonValue& answer);

} // namespace quillora::students
