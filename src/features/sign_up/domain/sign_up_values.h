#pragma once

#include "features/auth/domain/account_kind.h"

#include <QString>

#include <optional>

namespace quillora::sign_up {

// What a visitor typed and chose on the sign-up screen. The kinds share their fields: "Full name" and
// "Organization name" are the same value, as are the staff and the parent phone.
struct SignUpValues {
    QString name;
    QString email;
    QString password;
    QString confirmPassword;
    QString staffCode;
    QString studentCode;
    QString dateOfBirth;
    QString phone;
    QString schoolName;
    QString principalName;
    QString principalEmail;
    QString registrationNumber;
    QString location;
    QString orgType = QStringLiteral("company");
    QString schoolRole = QStringLiteral("principal");
    bool alsoPrincipal = false;
};

// The purposes of the text fields; each names one value of SignUpValues.
enum class Field {
    name,
    email,
    password,
    confirmPassword,
    staffCode,
    studentCode,
    dateOfBirth,
    phone,
    schoolName,
    principalName,
    principalEmail,
    registrationNumber,
    location,
    schoolRole,
    alsoPrincipal,
    orgType,
};

QString& valueOf(SignUpValues& values, Field field);
const QString& valueOf(const SignUpValues& values, Field field);

// The controls of a kind's form, in their order: the kind's fields, then for a school its role, the switch and
// the principal's fields as the role and the switch ask.
QList<Field> fieldsFor(auth::AccountKind kind, const SignUpValues& values);

} // namespace quillora::sign_up
