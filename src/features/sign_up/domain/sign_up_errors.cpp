/*
 * Turns sign-up failures into text for the user by two routes. Error codes of the registration
 * service go through one lookup per form, with a general message as the fallback. Exceptions go
 * through friendlySignUpError, which prefers a refused step's own message, then searches the text
 * made by failureText for known words, and last falls back to FriendlyError.
 */
#include "features/sign_up/domain/sign_up_errors.h"

#include "core/errors/friendly_error.h"
#include "core/session/backend_error.h"
#include "l10n/app_localizations.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace quillora::sign_up {

// m_what is built from m_message, since the parameter has already been moved from; this relies on
// m_message being declared first. The bytes are stored because what() returns a pointer into them.
SignUpFailure::SignUpFailure(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

// Codes are compared exactly, including case, so "Weak_password" would get the generic message.
// Several codes can share one text, as the missing and the mismatching phone do.
QString staffErrorText(const QString& code, const l10n::AppLocalizations& texts)
{
    if (code == u"already_registered")
        return texts.signUpStaffAlreadyRegistered();
    if (code == u"unknown_staff" || code == u"unknown_school" || code == u"bad_staff_code")
        return texts.signUpStaffUnknownCode();
    if (code == u"phone_not_on_record")
        return texts.signUpStaffNoPhoneOnRecord();
    if (code == u"phone_required" || code == u"phone_mismatch")
        return texts.signUpStaffPhoneMismatch();
    if (code == u"weak_password")
        return texts.signUpErrorStudentWeakPassword();
    return texts.signUpErrorGeneric();
}

// Mirrors the staff lookup with the pupil's codes and shares its weak-password text. A missing
// date of birth and a wrong one get the same message.
QString studentErrorText(const QString& code, const l10n::AppLocalizations& texts)
{
    if (code == u"unknown_school")
        return texts.signUpErrorUnknownSchool();
    if (code == u"unknown_student")
        return texts.signUpErrorUnknownStudent();
    if (code == u"already_claimed")
        return texts.signUpErrorAlreadyClaimed();
    if (code == u"weak_password")
        return texts.signUpErrorStudentWeakPassword();
    if (code == u"missing_codes")
        return texts.signUpErrorMissingCodes();
    if (code == u"dob_not_on_record")
        return texts.signUpStudentNoDobOnRecord();
    if (code == u"dob_required" || code == u"dob_mismatch")
        return texts.signUpStudentDobMismatch();
    return texts.signUpErrorGeneric();
}

// Rethrows the exception to find its type, so the pointer must not be null. The first matching
// handler wins: SignUpFailure derives from std::exception and has to be caught before it.
QString failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SignUpFailure& refused) {
        return u"Exception: "_s + refused.message();
    } catch (const session::AuthException& auth) {
        return u"AuthException(message: %1, statusCode: %2, code: %3)"_s.arg(auth.message())
            .arg(auth.status())
            .arg(auth.code());
    } catch (const std::exception& other) {
        return u"Exception: "_s + QString::fromUtf8(other.what());
    } catch (...) {
        return u"Exception: unknown"_s;
    }
}

QString schoolErrorText(const QString& code, const l10n::AppLocalizations& texts)
{
    if (code == u"email_in_use")
        return texts.signUpErrorEmailInUse();
    if (code == u"invalid_email")
        return texts.signUpErrorInvalidEmail();
    if (code == u"weak_password" || code == u"password_too_short")
        return texts.signUpErrorWeakPassword();
    if (code == u"missing_name")
        return texts.signUpValidatorName();
    if (code == u"rate_limited")
        return texts.errorTooManyAttempts();
    // Any other code ends in one line made from the unexpected-error text and the hint to try
    // again.
    return errors::FriendlyError {texts.errorUnexpected(), texts.errorTryAgainHint()}.oneLine();
}

namespace {

// The auth service's refusals a person can act on, known by their words.
std::optional<QString> knownAuthFailure(const QString& text, const l10n::AppLocalizations& texts)
{
    // The text is lower-cased once and searched for parts, so the words listed below must be lower
    // case too. "User already registered" becomes "user already registered", contains "already
    // registered" and gives the e-mail-in-use message.
    const QString lower = text.toLower();
    const auto any = [&lower](std::initializer_list<const char16_t*> words) {
        for (const char16_t* word : words)
            if (lower.contains(QStringView(word)))
                return true;
        return false;
    };
    // The checks run in order and the first hit decides, so a text with both "weak" and "invalid
    // email" gets the password message.
    if (any({u"phone_in_use"}))
        return texts.signUpErrorPhoneInUse();
    if (any({u"staff_already_registered"}))
        return texts.signUpErrorStaffAlreadyRegistered();
    if (any({u"unknown_staff", u"missing_staff_code"}))
        return texts.signUpErrorUnknownStaff();
    if (any({u"email_in_use", u"already registered", u"already been registered", u"user already exists"}))
        return texts.signUpErrorEmailInUse();
    if (any({u"weak", u"password should be"}))
        return texts.signUpErrorWeakPassword();
    // Both words are needed, but in any order and at any distance.
    if (lower.contains(u"invalid") && lower.contains(u"email"))
        return texts.signUpErrorInvalidEmail();
    return std::nullopt;
}

} // namespace

// A refused step returns here with its message unchanged, so words in it cannot trigger the search
// below. The empty handler lets every other exception go on; the pointer still holds it and can be
// rethrown by the next calls.
QString friendlySignUpError(const std::exception_ptr& failure, const l10n::AppLocalizations& texts)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SignUpFailure& refused) {
        return refused.message();
    } catch (...) {
    }
    // The searched text includes the auth error's code as well as its message, so a code of
    // "weak_password" is recognised even when the message says something else.
    if (const std::optional<QString> known = knownAuthFailure(failureText(failure), texts))
        return *known;
    return errors::FriendlyError::from(failure, texts).oneLine();
}

} // namespace quillora::sign_up
