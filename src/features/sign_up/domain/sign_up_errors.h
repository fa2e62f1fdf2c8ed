#pragma once

#include <QString>

#include <exception>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::sign_up {

// A refused sign-up step, carrying the text to show (a mapped message or the service's bare code).
class SignUpFailure : public std::exception {
public:
    explicit SignUpFailure(QString message);
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// The messages of the staff and the pupil service's error codes; the generic message for any other code.
QString staffErrorText(const QString& code, const l10n::AppLocalizations& texts);
QString studentErrorText(const QString& code, const l10n::AppLocalizations& texts);

// The full text of a failure: "Exception: <message>" for a refused step or any other failure, and
// "AuthException(message: <m>, statusCode: <s>, code: <c>)" for a refusal of the auth service.
QString failureText(const std::exception_ptr& failure);

// What the screen shows for a failure's full text: the known auth failures by their words, else the text without
// its exception wrapper.
QString friendlySignUpError(const QString& failureText, const l10n::AppLocalizations& texts);

} // namespace quillora::sign_up
