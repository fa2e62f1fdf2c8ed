/*
 * Checks which words a user gets to read for a given failure. Each test hands an exception pointer
 * or a Qt network code to FriendlyError::from() together with a language catalogue, and compares
 * the resulting message and optional hint. The first table goes through the kinds of exception and
 * shows which rule wins when several could match; the second sorts Qt's own codes into offline and
 * not offline; the last test looks at the two parts separately in French. The tests share no state
 * and open no connection.
 */
#include "core/async/timeout.h"
#include "core/errors/friendly_error.h"
#include "core/session/backend_error.h"
#include "l10n/catalogues.h"

#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;
using quillora::errors::FriendlyError;
namespace session = quillora::session;

class FriendlyErrorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oneLineText_data()
    {
        // An exception pointer lets one column hold unrelated exception types, a thrown int and no
        // exception at all.
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("expected");
        // oneLine() joins the message and the hint with a space. Here the first sentence is the
        // message and the rest is the hint.
        const QString offline = u"Quillora cannot reach the internet right now. Check your connection and try "
                                u"again. Anything you have already saved on this device is safe."_s;
        const QString tryAgain = u"Please try again. If it keeps happening, tell your school administrator."_s;
        // A plain runtime_error has no type or code to go by, so the offline rule has to find the
        // phrase in its text, whatever the case.
        QTest::newRow("host lookup in any case")
            << std::make_exception_ptr(std::runtime_error("Failed Host Lookup: x")) << offline;
        QTest::newRow("http client failure")
            << std::make_exception_ptr(session::NetworkException(u"Host example.test not found"_s)) << offline;
        QTest::newRow("time-out") << std::make_exception_ptr(quillora::async::TimeoutException(std::chrono::seconds(5)))
                                  << offline;
        // The text matches both "invalid login" and "connection refused". The offline rule must be
        // tried first, or the user would be told that the password is wrong.
        QTest::newRow("auth with offline text wins over auth rules")
            << std::make_exception_ptr(session::AuthException(400, u"x"_s, u"Invalid login; connection refused"_s))
            << offline;
        QTest::newRow("bad credentials")
            << std::make_exception_ptr(
                   session::AuthException(400, u"invalid_credentials"_s, u"INVALID LOGIN credentials"_s))
            << u"That email or code and password do not match. Check them and try again. Staff and students sign in "
               u"with their code."_s;
        // Shares status 400 with the row above and has a meaningless code, so only the message
        // text can select this answer.
        QTest::newRow("unconfirmed")
            << std::make_exception_ptr(session::AuthException(400, u"x"_s, u"Email not confirmed"_s))
            << u"This account has not been confirmed yet. Check your email for the confirmation link."_s;
        QTest::newRow("rate limit") << std::make_exception_ptr(
            session::AuthException(429, u"x"_s, u"Email rate limit exceeded"_s))
                                    << u"Too many attempts. Please wait a minute and try again."_s;
        // The server's own wording is replaced by a general sentence, so an unrecognised auth
        // message does not reach the user.
        QTest::newRow("other auth message, never shown as it came")
            << std::make_exception_ptr(session::AuthException(422, u"x"_s, u"Signups Not Allowed"_s))
            << u"The server would not accept that. "_s + tryAgain;
        QTest::newRow("duplicate") << std::make_exception_ptr(session::RestException(409, u"23505"_s, u"dup"_s))
                                   << u"That already exists."_s;
        // The message mentions the duplicate code while the error's own code is 42501. If the text
        // were searched, this would wrongly read "That already exists."
        QTest::newRow("permission by code only")
            << std::make_exception_ptr(session::RestException(403, u"42501"_s, u"23505 mentioned"_s))
            << u"You do not have permission to do that. If you think you should, ask your school administrator."_s;
        // Has the same status 409 as the duplicate row, so the database code must decide and not
        // the HTTP status.
        QTest::newRow("still in use") << std::make_exception_ptr(session::RestException(409, u"23503"_s, u"fk"_s))
                                      << u"This is still being used somewhere else, so it cannot be removed."_s;
        QTest::newRow("unknown table") << std::make_exception_ptr(session::RestException(404, u"42P01"_s, u"no"_s))
                                       << u"The server would not accept that. "_s + tryAgain;
        // An int is not a std::exception, so a handler for that type alone would let it escape.
        QTest::newRow("plain number") << std::make_exception_ptr(42) << u"Something went wrong. "_s + tryAgain;
        // A null pointer must be caught before any rethrow, because std::rethrow_exception()
        // requires a non-null one.
        QTest::newRow("nothing thrown") << std::exception_ptr() << u"Something went wrong. "_s + tryAgain;
    }
    void oneLineText()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, expected);
        QCOMPARE(FriendlyError::from(error, quillora::l10n::AppLocalizationsEn()).oneLine(), expected);
    }

    void qtNetworkErrorsFollowTheOfflineRule_data()
    {
        // The codes travel as int and are cast back in the test, which then selects the overload
        // of from() for network codes.
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("offline");
        QTest::newRow("host not found") << int(QNetworkReply::HostNotFoundError) << true;
        QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << true;
        QTest::newRow("timeout") << int(QNetworkReply::TimeoutError) << true;
        QTest::newRow("no network") << int(QNetworkReply::TemporaryNetworkFailureError) << true;
        QTest::newRow("tls") << int(QNetworkReply::SslHandshakeFailedError) << true;
        // A server had to answer for this code to arise, so the connection works and the offline
        // text would mislead.
        QTest::newRow("not found") << int(QNetworkReply::ContentNotFoundError) << false;
    }
    void qtNetworkErrorsFollowTheOfflineRule()
    {
        QFETCH(int, code);
        QFETCH(bool, offline);
        const quillora::l10n::AppLocalizationsEn texts;
        const FriendlyError error = FriendlyError::from(QNetworkReply::NetworkError(code), texts);
        // For a row that is not offline this only demands some other message; it does not fix
        // which one.
        QCOMPARE(error.message == texts.errorOfflineTitle(), offline);
    }

    void frenchOfflineText()
    {
        // The text "x" holds no offline phrase, so the type NetworkException must be enough by
        // itself.
        const FriendlyError error = FriendlyError::from(
            std::make_exception_ptr(session::NetworkException(u"x"_s)), quillora::l10n::AppLocalizationsFr());
        QCOMPARE(error.message, u"Quillora n'arrive pas à joindre Internet pour le moment."_s);
        // A missing hint becomes an empty string and fails the comparison, instead of being
        // dereferenced.
        QCOMPARE(error.hint.value_or(QString()),
            u"Vérifiez votre connexion et réessayez. Tout ce qui est déjà enregistré sur cet appareil est en sécurité."_s);
    }
};

QTEST_GUILESS_MAIN(FriendlyErrorTest)
#include "test_friendly_error.moc"
