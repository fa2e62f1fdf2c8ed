/*
 * Turns a failure into a short translated message with an optional hint. A thrown error is first
 * tested for connection trouble, by type and then by its text, and only afterwards sorted into
 * sign-in refusals, database refusals and the rest. Qt network errors take a shorter path and end
 * as either offline or unexpected. The wording comes from the catalogue the caller passes in,
 * while shownFailure also writes the raw text to the log.
 */
#include "core/errors/friendly_error.h"

#include "core/async/error_sink.h"
#include "core/async/timeout.h"
#include "core/session/backend_error.h"
#include "l10n/app_localizations.h"
#include "l10n/more_messages.h"

#include <QDebug>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace quillora::errors {

namespace {

FriendlyError offline(const l10n::AppLocalizations& texts)
{
    return {texts.errorOfflineTitle(), texts.errorOfflineHint()};
}

FriendlyError unexpected(const l10n::AppLocalizations& texts)
{
    return {texts.errorUnexpected(), texts.errorTryAgainHint()};
}

FriendlyError fromAuth(const session::AuthException& error, const l10n::AppLocalizations& texts)
{
    // Lower-cased because the phrases below are: "Invalid login credentials" matches through
    // "invalid login". The first matching phrase decides.
    const QString m = error.message().toLower();
    if (m.contains(u"invalid login") || m.contains(u"invalid credentials"))
        return {texts.errorBadCredentials(), texts.errorBadCredentialsHint()};
    if (m.contains(u"email not confirmed"))
        return {texts.errorEmailUnconfirmed(), std::nullopt};
    if (m.contains(u"rate limit") || m.contains(u"too many"))
        return {texts.errorTooManyAttempts(), std::nullopt};
    // Any other text of the service is its own, in English: the log keeps it.
    return {texts.errorServerRefused(), texts.errorTryAgainHint()};
}

FriendlyError fromRest(const session::RestException& error, const l10n::AppLocalizations& texts)
{
    // Passing true makes a 23503 that arrives as an exception read as "still in use". A caller
    // that knows its write was an insert or update can call fromRefusalCode with false instead.
    return FriendlyError::fromRefusalCode(error.code(), true, texts);
}

// The failures of the connection itself: the HTTP client's, an auth call that got no answer, a time-out.
bool isConnectionFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const session::NetworkException&) {
        return true;
    } catch (const session::AuthRetryableFetchException& e) {
        // With another status, say 503, the service did answer, so the type alone does not make
        // this a connection failure.
        return e.status() == 0;
    } catch (const async::TimeoutException&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

bool looksOffline(const QString& text)
{
    // Entries must be lower case, since they are sought in the lower-cased text: "SocketException:
    // ..." is found through "socketexception".
    static const QStringList phrases {u"failed host lookup"_s, u"no address associated with hostname"_s,
        u"socketexception"_s, u"connection refused"_s, u"connection closed"_s, u"network is unreachable"_s,
        u"errno = 7"_s, u"clientexception"_s};
    const QString lower = text.toLower();
    for (const QString& phrase : phrases)
        if (lower.contains(phrase))
            return true;
    return false;
}

bool isOfflineNetworkError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    // Whatever is not listed, NoError included, counts as not offline, and FriendlyError::from
    // then shows it as unexpected.
    default:
        return false;
    }
}

FriendlyError FriendlyError::from(std::exception_ptr error, const l10n::AppLocalizations& texts)
{
    // Must stay ahead of isConnectionFailure, which rethrows the error: rethrowing a null pointer
    // is undefined.
    if (!error)
        return unexpected(texts);
    // Comes before the split by type, so an AuthException whose text says "Connection refused" is
    // shown as offline and not as a refusal by the server.
    if (isConnectionFailure(error) || looksOffline(async::describeException(error)))
        return offline(texts);
    try {
        std::rethrow_exception(error);
    } catch (const session::AuthException& e) {
        return fromAuth(e, texts);
    } catch (const session::RestException& e) {
        return fromRest(e, texts);
    } catch (...) {
        return unexpected(texts);
    }
}

FriendlyError FriendlyError::fromRefusalCode(const QString& code, bool removal, const l10n::AppLocalizations& texts)
{
    if (isRefusedRight(code))
        return {texts.errorNotAllowed(), texts.errorNotAllowedHint()};
    // The exact codes go before the class prefixes below: 23505 and 23503 also start with "23" and
    // would otherwise read as a refused value.
    if (code == u"23505" || code == u"409")
        return {texts.errorAlreadyExists(), std::nullopt};
    // A foreign key fails in two directions: deleting a row that others point to means it is still
    // in use, while writing a row that points to nothing means the target is missing.
    if (code == u"23503")
        return {removal ? texts.errorStillInUse() : l10n::errorRefersToMissing(texts), std::nullopt};
    // Not-null, check and data errors (classes 22 and 23): a value the server does not take.
    if (code.startsWith(u"22") || code.startsWith(u"23"))
        return {l10n::errorValueRefused(texts), std::nullopt};
    return {texts.errorServerRefused(), texts.errorTryAgainHint()};
}

FriendlyError FriendlyError::from(QNetworkReply::NetworkError error, const l10n::AppLocalizations& texts)
{
    return isOfflineNetworkError(error) ? offline(texts) : unexpected(texts);
}

bool isRefusedRight(const QString& code)
{
    return code == u"42501" || code == u"PGRST301" || code == u"401" || code == u"403";
}

QString shownFailure(std::exception_ptr error, const l10n::AppLocalizations& texts, const QString& what)
{
    qWarning().noquote() << what << u"failed:"_s << async::describeException(error);
    return FriendlyError::from(error, texts).oneLine();
}

QString FriendlyError::oneLine() const
{
    // Tests whether a hint is set, not whether it has text: a hint holding an empty string would
    // still add the space.
    return hint ? message + u' ' + *hint : message;
}

} // namespace quillora::errors
