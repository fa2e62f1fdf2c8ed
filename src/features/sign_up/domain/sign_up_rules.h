#pragma once

#include "features/sign_up/domain/sign_up_values.h"

#include <QJsonObject>
#include <QString>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::sign_up {

// The shortest password, counted in characters as typed (spaces count); the server holds the same minimum.
inline constexpr int shortestPassword = 6;

// The message a field shows when its value fails its rule, or empty. Checked only when the form is submitted.
QString fieldError(
    Field field, auth::AccountKind kind, const SignUpValues& values, const l10n::AppLocalizations& texts);

// The bodies the product's service is sent. Texts are trimmed, passwords sent as typed.
QJsonObject staffSignUpBody(const SignUpValues& values); // the staff code also upper-cased
QJsonObject studentSignUpBody(const SignUpValues& values);
// The e-mail, password and full name, then the sign-up metadata of the school kind.
QJsonObject schoolSignUpBody(const SignUpValues& values);

// The sign-up metadata of a kind: "account_kind" first, then the kind's entries (the parent's phone is added
// once its availability was checked).
QJsonObject signUpMetadata(auth::AccountKind kind, const SignUpValues& values);

} // namespace quillora::sign_up
