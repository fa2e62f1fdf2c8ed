/*
 * Judges what was typed on the enrolment form and translates to and from the JSON of the
 * parent-linking call. Each function works only on its arguments and keeps no state.
 */
#include "features/students/domain/student_form_rules.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::students {

DateOfBirthProblem dateOfBirthProblem(const QString& typed)
{
    static const QRegularExpression shape(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return DateOfBirthProblem::missing;
    // The pattern fixes the width of each part, and the calendar check then refuses a well-formed
    // text that names no real day.
    if (!shape.match(text).hasMatch() || !QDate::fromString(text, Qt::ISODate).isValid())
        return DateOfBirthProblem::malformed;
    return DateOfBirthProblem::none;
}

bool guardianEmailAccepted(const QString& typed)
{
    static const QRegularExpression shape(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    const QString text = typed.trimmed();
    return text.isEmpty() || shape.match(text).hasMatch();
}

QJsonObject linkParentsBody(
    const QString& studentId, const QString& schoolId, const QString& guardianEmail, const QString& guardianPhone)
{
    return QJsonObject {{u"student_id"_s, studentId}, {u"school_id"_s, schoolId},
        {u"guardian_email"_s, guardianEmail.trimmed()}, {u"guardian_phone"_s, guardianPhone.trimmed()}};
}

int linkedParentsOf(const QJsonValue& answer)
{
    const QJsonValue linked = answer.toObject().value(u"linked"_s);
    if (!linked.isDouble())
        return 0;
    const double count = linked.toDouble();
    // JSON numbers arrive as doubles: 3.0 gives 3, 2.5 counts as no answer, and the limit keeps
    // the cast to int within range.
    if (count != std::floor(count) || std::abs(count) > 1e9)
        return 0;
    return static_cast<int>(count);
}

} // namespace quillora::students
