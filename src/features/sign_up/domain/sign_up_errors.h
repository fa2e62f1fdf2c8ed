#pragma once

#include <QString>

#include <exception>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::sign_up {

// A refused sign-up step, carrying the catalogue text to show.
class SignUpFailure : public std::exception {
public:
    explicit SignUpFailure(QString message);
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// The messages of the staff, the pupil and the school registration service's error codes; for any other code the
// generic sign-up message (claims) or the friendly text of an unexpected failure (school registration).
QString staffErrorText(const QString& code, const l10n::AppLocalizations& texts);
QString studentErrorText(const QString& code, const l10n::AppLocalizations& texts);
QString schoolErrorText(const QString& code, const l10n::AppLocalizations& texts);

// The full text of a failure: "Exception: <message>" for a refused step or any other failure, and
// "AuthException(message: <m>, statusCode: <s>, code: <c>)" for a refusal of the auth service.
QString failureText(const std::exception_ptr& failure);

// What the screen shows for a failure: a refused step's own text, the known auth failures by their words, else the
// friendly text of the failure; never a code of the server.
QString friendlySignUpError(const std::exception_ptr& failure, const l10n::AppLocalizations& texts);

} // namespace quillora::sign_up
