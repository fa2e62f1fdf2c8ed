#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QLocale>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace quillora::reset_code {

// Whose password is reset: a staff page gives the person, a student page the pupil.
struct ResetTarget {
    std::optional<QString> personId;
    std::optional<QString> studentId;
};

// Asks for confirmation, asks the product's service for a one-time reset code of that person and shows it once,
// with a copy button, the steps the person follows and the time until which it is valid. Refusals are told as a
// transient message on the window of `context`. `login` is the person's sign-in code ("-" is shown without one).
QCoro::Task<> startPasswordReset(
    QWidget* context, std::optional<QString> login, QString fullName, QString schoolId, ResetTarget target);

// The body of the request: "school_id", then "person_id" or "student_id" where given.
QJsonObject resetRequestBody(const QString& schoolId, const ResetTarget& target);

// The validity line's date: the interface locale's medium date followed by the hour and minute in 24-hour form.
QString resetExpiryText(const QDateTime& localExpiry, const QLocale& locale);

} // namespace quillora::reset_code
