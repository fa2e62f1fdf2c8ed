/*
 * Keeps a user's session with the auth service: signs in, restores, refreshes and ends it, and
 * tells listeners of each change. Requests other than the logout go through call(), which sets the
 * headers and turns failures into exceptions. Answers that may carry a session go to
 * adoptSessionAnswer(), which saves it and then raises the event. The ticker, validAccessToken()
 * and refreshSession() meet in refreshWith(), where callers holding the same refresh token share
 * one request. setSession() changes the session in memory and in the store together, and notify()
 * records the latest state before it emits it.
 */
#include "core/session/auth_client.h"

#include "core/session/backend_log.h"
#include "core/session/http_transport.h"
#include "core/session/pkce.h"
#include "core/session/session_store.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>

#include <coroutine>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace quillora::session {
namespace {

constexpr auto apiVersion = "2024-01-01";
constexpr std::chrono::milliseconds firstRetryDelay {200};

// The enum value is the index, so the names must stay in the order of SignOutScope: local, global,
// others.
QString scopeName(SignOutScope scope)
{
    static const QString names[] = {u"local"_s, u"global"_s, u"others"_s};
    return names[int(scope)];
}

// Keeps an id within one path segment: "a/b" becomes "a%2Fb" and cannot add a level to the URL.
QString pathSegment(const QString& segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

} // namespace

// One refresh under way; every caller that asks meanwhile waits for the same answer.
struct AuthClient::RefreshFlight {
    // The key for joining: refreshWith() shares a flight only with callers that hold this same
    // token.
    QString refreshToken;
    // Either this or error is set by the time finish() runs; waiters check error first and then
    // read the session.
    std::optional<Session> session;
    std::exception_ptr error;
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;

    // Resuming hands over no value, so a waiter reads the result from the flight itself. The
    // awaiter holds only a reference; the waiting coroutine has to own the flight meanwhile.
    struct Awaiter {
        RefreshFlight& flight;
        bool await_ready() const noexcept { return flight.done; }
        void await_suspend(std::coroutine_handle<> handle) { flight.waiters.push_back(handle); }
        void await_resume() const { }
    };
    Awaiter operator co_await() { return {*this}; }

    void finish()
    {
        // Set before anyone is resumed, so a coroutine that awaits the flight from now on goes
        // straight through instead of joining a list nobody will resume.
        done = true;
        // The list is taken out first, because a resumed coroutine runs right here and must not
        // touch the vector being looped over.
        for (auto waiter : std::exchange(waiters, {}))
            waiter.resume();
    }
};

// The source is left with empty connections and no flag, so its destructor's cancel() does not end
// the listening that has moved here.
AuthSubscription::AuthSubscription(AuthSubscription&& other) noexcept
    : m_events(std::exchange(other.m_events, {}))
    , m_errors(std::exchange(other.m_errors, {}))
    , m_active(std::move(other.m_active))
{
}

AuthSubscription& AuthSubscription::operator=(AuthSubscription&& other) noexcept
{
    // Without this check a self-move would cancel its own subscription. Otherwise the old
    // listening ends before the new one is taken over.
    if (this != &other) {
        cancel();
        m_events = std::exchange(other.m_events, {});
        m_errors = std::exchange(other.m_errors, {});
        m_active = std::move(other.m_active);
    }
    return *this;
}

void AuthSubscription::cancel()
{
    // The flag stops the first event that onAuthStateChange() may have queued on a timer, which
    // the two disconnects do not reach. It is null in a default-made or moved-from subscription.
    if (m_active)
        *m_active = false;
    QObject::disconnect(m_events);
    QObject::disconnect(m_errors);
}

AuthClient::AuthClient(BackendConfig config, HttpTransport* transport, std::shared_ptr<SessionStore> store,
    AuthOptions options, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_transport(transport)
    , m_store(std::move(store))
    , m_options(std::move(options))
{
    // Lets AuthState travel through queued connections, as when a listener's context lives in
    // another thread.
    qRegisterMetaType<AuthState>();
    m_ticker.setInterval(m_options.refreshTick);
    connect(&m_ticker, &QTimer::timeout, this, &AuthClient::onTick);
}

AuthClient::~AuthClient() = default;

qint64 AuthClient::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentSecsSinceEpoch();
}

QString AuthClient::verifierKey() const
{
    return m_options.storageKey + u"-code-verifier"_s;
}

std::optional<User> AuthClient::currentUser() const
{
    return m_session ? std::optional<User>(m_session->user) : std::nullopt;
}

QCoro::Task<> AuthClient::initialize()
{
    // The flag is set before the first await, so a second call returns at once, even while the
    // first is still reading the store.
    if (m_initialized)
        co_return;
    m_initialized = true;
    const std::optional<QString> stored = co_await m_store->read(m_options.storageKey);
    if (stored) {
        // Text that is not a JSON object parses to an empty object, which has no access token and
        // so gives no session; the entry is then removed.
        m_session = Session::fromJson(QJsonDocument::fromJson(stored->toUtf8()).object(), now());
        if (!m_session) {
            qCWarning(lcBackend) << "Dropping an unreadable saved session";
            co_await m_store->remove(m_options.storageKey);
        }
    }
    // Raised with or without a session, so listeners also learn that the start is a signed-out
    // one.
    notify(AuthChangeEvent::initialSession);
    if (m_options.autoRefreshToken)
        startAutoRefresh();
    // The ticker first fires after a whole refreshTick, so a session already near its end is
    // looked at here instead of waiting for that.
    if (m_session && m_session->expiresWithin(m_options.expiryMargin.count(), now()))
        refreshInBackground(); // not awaited: the saved session is usable (and visible) at once
}

void AuthClient::startAutoRefresh()
{
    m_ticker.start();
}

void AuthClient::stopAutoRefresh()
{
    m_ticker.stop();
}

// With the defaults, a 30 s margin and a 10 s tick, an expiring session meets about three ticks
// before it ends. Ticks during a running refresh do nothing, as its retries may take most of a
// tick.
void AuthClient::onTick()
{
    if (m_session && !m_refresh && m_session->expiresWithin(m_options.expiryMargin.count(), now()))
        refreshInBackground();
}

// Its callers do not await it, so nothing would receive an exception; failures end here in the
// log.
QCoro::Task<> AuthClient::refreshInBackground()
{
    if (!m_session)
        co_return;
    try {
        co_await refreshWith(m_session->refreshToken);
    } catch (const AuthException& error) {
        // Already on the stream: a retryable error as such, a refusal as signedOut.
        qCDebug(lcBackend) << "Background refresh failed:" << error.what();
    } catch (const std::exception& error) {
        qCWarning(lcBackend) << "Background refresh failed:" << error.what();
    }
}

void AuthClient::notify(AuthChangeEvent event)
{
    // The state and the generation are updated before the signal, so a listener that asks
    // latestState() sees this event, and first deliveries still queued for an older one are
    // dropped.
    m_latest = AuthState {event, m_session};
    ++m_generation;
    qCDebug(lcBackend) << "Auth event" << toString(event);
    Q_EMIT authStateChanged(*m_latest);
}

AuthSubscription AuthClient::onAuthStateChange(
    QObject* context, std::function<void(const AuthState&)> onEvent, std::function<void(const AuthException&)> onError)
{
    AuthSubscription subscription;
    subscription.m_active = std::make_shared<bool>(true);
    // Copied here, not moved, since the queued first delivery below needs the callback too.
    subscription.m_events = connect(this, &AuthClient::authStateChanged, context, onEvent);
    if (onError)
        subscription.m_errors = connect(this, &AuthClient::authErrorOccurred, context, onError);
    if (m_latest) {
        // Hands the latest event to a late listener. If it subscribes at generation 4 and notify()
        // makes it 5 before the timer fires, the signal has already brought the newer event and
        // the timer does nothing.
        QTimer::singleShot(0, context,
            [self = QPointer<AuthClient>(this), active = subscription.m_active, generation = m_generation,
                onEvent = std::move(onEvent)] {
                if (self && *active && self->m_generation == generation)
                    onEvent(*self->m_latest);
            });
    }
    return subscription;
}

QCoro::Task<> AuthClient::pause(std::chrono::milliseconds duration)
{
    // Resumed by a timer tied to the client: when the client goes, the waiting task is never resumed.
    struct Pause {
        AuthClient* client;
        std::chrono::milliseconds duration;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) const
        {
            QTimer::singleShot(duration, client, [handle] { handle.resume(); });
        }
        void await_resume() const noexcept { }
    };
    co_await Pause {this, duration};
}

QCoro::Task<QJsonValue> AuthClient::call(
    QByteArray method, QString path, QueryString query, QJsonObject body, Bearer bearer)
{
    // Calls without a user carry the public key as bearer too. The refresh request relies on this:
    // with Bearer::session it would ask validAccessToken() again, which would wait for the refresh
    // itself.
    QString token = m_config.publicKey;
    if (bearer == Bearer::session) {
        const std::optional<QString> accessToken = co_await validAccessToken();
        if (!accessToken)
            throw AuthException(401, u"no_authorization"_s, u"Not signed in"_s);
        token = *accessToken;
    }
    HttpRequest request;
    request.method = method;
    request.url = query.applyTo(m_config.serviceUrl(u"auth/v1"_s + path));
    request.setHeader("apikey", m_config.publicKey.toUtf8());
    request.setHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader("X-Supabase-Api-Version", apiVersion);
    request.setHeader("Accept", "application/json");
    if (method == "POST" || method == "PUT") {
        request.setHeader("Content-Type", "application/json");
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    // Checked after the token was awaited, because the transport is not owned here and may have
    // gone meanwhile. Status 0 stands for no HTTP answer.
    if (!m_transport)
        throw AuthRetryableFetchException(0, u"The backend client is closed"_s);
    HttpResponse response;
    try {
        response = co_await m_transport->send(request);
    } catch (const NetworkException& error) {
        throw AuthRetryableFetchException(0, error.message());
    }
    // Server faults become the exception type that requestRefresh() retries, keeping the decoded
    // message: a 503 is tried again there, while a 400 is thrown as decoded.
    if (response.status >= 500) {
        const AuthException decoded
            = decodeAuthError(response.status, response.header("x-sb-error-code"), response.body);
        throw AuthRetryableFetchException(response.status, decoded.message());
    }
    if (!response.isSuccess())
        throw decodeAuthError(response.status, response.header("x-sb-error-code"), response.body);
    // An empty body is a valid answer and gives a null value, whose toObject() is an empty object.
    if (response.body.trimmed().isEmpty())
        co_return QJsonValue();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw AuthException(response.status, u"unexpected_response"_s, u"The auth service answered no JSON"_s);
    co_return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

QCoro::Task<> AuthClient::setSession(std::optional<Session> session)
{
    // Memory changes before the first suspension, so currentSession() is up to date while the
    // store is still being written.
    m_session = std::move(session);
    if (m_session)
        co_await m_store->write(
            m_options.storageKey, QString::fromUtf8(QJsonDocument(m_session->toJson()).toJson(QJsonDocument::Compact)));
    else
        co_await m_store->remove(m_options.storageKey);
}

// Tells three answers apart: a session, a user under "user", or a bare user known by its "id".
// Only the first is saved and raises the event; callers that need a session have to check
// response.session.
QCoro::Task<AuthResponse> AuthClient::adoptSessionAnswer(QJsonValue answer, AuthChangeEvent event)
{
    const QJsonObject object = answer.toObject();
    AuthResponse response;
    response.session = Session::fromJson(object, now());
    if (response.session) {
        response.user = response.session->user;
        co_await setSession(response.session);
        notify(event);
    } else if (object.value(u"user"_s).isObject()) {
        response.user = User::fromJson(object.value(u"user"_s).toObject());
    } else if (object.contains(u"id"_s)) {
        response.user = User::fromJson(object); // a bare user: no session until the address is confirmed
    }
    co_return response;
}

// Saves the verifier on this device and answers only its challenge for the request. There is one
// key for it, so a newer sign-up or recovery replaces the verifier of an earlier one.
QCoro::Task<QString> AuthClient::startPkce(bool recovery)
{
    const QString verifier = makeCodeVerifier();
    // (Built before the await: GCC 12 mishandles class temporaries of a ?: inside co_await.)
    const QString key = verifierKey();
    // The suffix remembers the purpose until the link comes back: "abc/recovery" makes
    // exchangeCodeForSession() raise passwordRecovery, plain "abc" signedIn.
    const QString stored = recovery ? verifier + u"/recovery"_s : verifier;
    co_await m_store->write(key, stored);
    co_return codeChallenge(verifier);
}

QCoro::Task<AuthResponse> AuthClient::signUp(QString email, QString password, QJsonObject data, QString redirectTo)
{
    QueryString query;
    if (!redirectTo.isEmpty())
        query.add(u"redirect_to"_s, redirectTo);
    // Awaited before the request, so the verifier is already stored when the service sends its
    // link.
    const QString challenge = co_await startPkce(false);
    const QJsonObject body {{u"email"_s, email}, {u"password"_s, password}, {u"data"_s, data},
        {u"code_challenge"_s, challenge}, {u"code_challenge_method"_s, u"s256"_s}};
    const QJsonValue answer = co_await call("POST", u"/signup"_s, query, body);
    co_return co_await adoptSessionAnswer(answer, AuthChangeEvent::signedIn);
}

QCoro::Task<AuthResponse> AuthClient::signInWithPassword(QString email, QString password)
{
    const QueryString query {{u"grant_type"_s, u"password"_s}};
    const QJsonObject body {{u"email"_s, email}, {u"password"_s, password}};
    const QJsonValue answer = co_await call("POST", u"/token"_s, query, body);
    AuthResponse response = co_await adoptSessionAnswer(answer, AuthChangeEvent::signedIn);
    // Status 200 because the HTTP call itself succeeded; only its content is unusable.
    if (!response.session)
        throw AuthException(200, u"unexpected_response"_s, u"The sign-in answer carried no session"_s);
    co_return response;
}

QCoro::Task<AuthResponse> AuthClient::refreshSession()
{
    if (!m_session)
        throw AuthException(400, u"session_missing"_s, u"Auth session missing!"_s);
    // Asks for new tokens even when the present one is still valid, or joins a refresh of the same
    // token already under way.
    const Session session = co_await refreshWith(m_session->refreshToken);
    co_return AuthResponse {session, session.user};
}

// The first caller with a token makes the request and settles the session; later ones wait for its
// result or error. A different token starts a flight of its own, which takes the place of the
// former in m_refresh.
QCoro::Task<Session> AuthClient::refreshWith(QString refreshToken)
{
    if (m_refresh && m_refresh->refreshToken == refreshToken) {
        // An owning copy: m_refresh lets go of the flight before the waiters are resumed and read
        // it.
        const auto flight = m_refresh;
        co_await *flight;
        if (flight->error)
            std::rethrow_exception(flight->error);
        co_return Session(*flight->session); // a copy: QCoro moves from a co_returned lvalue
    }
    const auto flight = std::make_shared<RefreshFlight>();
    flight->refreshToken = refreshToken;
    // Set before the first await, so callers that come in during the request find the flight.
    m_refresh = flight;
    bool refused = false;
    try {
        flight->session = co_await requestRefresh(refreshToken);
    } catch (const AuthException& error) {
        // Kept rather than thrown on, so the waiters get the same error. A refusal is only noted
        // here, as co_await is not allowed inside a catch block.
        flight->error = std::current_exception();
        if (error.isRetryable())
            Q_EMIT authErrorOccurred(error);
        else
            refused = true;
    } catch (...) {
        flight->error = std::current_exception();
    }
    if (flight->session) {
        co_await setSession(flight->session);
        notify(AuthChangeEvent::tokenRefreshed);
    } else if (refused && m_session && m_session->refreshToken == refreshToken) {
        // The server refused this session for good: it is gone on this device too.
        co_await setSession(std::nullopt);
        notify(AuthChangeEvent::signedOut);
    }
    // Cleared only if no other flight has taken its place, and before finish(), so a resumed
    // waiter that refreshes again does not join this finished one.
    if (m_refresh == flight)
        m_refresh.reset();
    flight->finish();
    if (flight->error)
        std::rethrow_exception(flight->error);
    co_return Session(*flight->session);
}

QCoro::Task<Session> AuthClient::requestRefresh(QString refreshToken)
{
    // Network failures and server faults are tried again, with growing pauses, within one tick.
    QElapsedTimer elapsed;
    elapsed.start();
    auto delay = firstRetryDelay;
    for (;;) {
        try {
            const QueryString query {{u"grant_type"_s, u"refresh_token"_s}};
            const QJsonObject body {{u"refresh_token"_s, refreshToken}};
            const QJsonValue answer = co_await call("POST", u"/token"_s, query, body);
            std::optional<Session> session = Session::fromJson(answer.toObject(), now());
            // Not an AuthRetryableFetchException, so it leaves the loop without another try.
            if (!session)
                throw AuthException(200, u"unexpected_response"_s, u"The refresh answer carried no session"_s);
            co_return *session;
        } catch (const AuthRetryableFetchException& error) {
            // Gives up when the next pause would reach the tick. With 10000 ms and tries that fail
            // at once, they run at 0, 200, 600, 1400, 3000 and 6200 ms; the next pause of 6400
            // would end at 12600, so the sixth error is thrown.
            if (std::chrono::milliseconds(elapsed.elapsed()) + delay >= m_options.refreshTick)
                throw;
            qCDebug(lcBackend) << "Refresh failed, trying again:" << error.what();
        }
        // Stands after the catch block, since co_await is not allowed within one.
        co_await pause(delay);
        delay *= 2;
    }
}

// With the default margin a token with 20 s left is refreshed first, and one with five minutes
// left is returned as it is. A failed refresh throws to the caller; only being signed out gives
// none.
QCoro::Task<std::optional<QString>> AuthClient::validAccessToken()
{
    if (!m_session)
        co_return std::nullopt;
    if (!m_session->expiresWithin(m_options.expiryMargin.count(), now()))
        co_return QString(m_session->accessToken); // a copy: QCoro moves from a co_returned lvalue
    const Session session = co_await refreshWith(m_session->refreshToken);
    co_return session.accessToken;
}

QCoro::Task<> AuthClient::signOut(SignOutScope scope)
{
    // Copied before the session is dropped, as the server call below still needs it.
    const std::optional<QString> accessToken
        = m_session ? std::optional<QString>(m_session->accessToken) : std::nullopt;
    // Ending the other sessions leaves this device signed in, so nothing is cleared and no event
    // is raised.
    if (scope != SignOutScope::others) {
        co_await setSession(std::nullopt);
        // An e-mail link still open can then no longer be finished here: exchangeCodeForSession()
        // finds no verifier.
        co_await m_store->remove(verifierKey());
        notify(AuthChangeEvent::signedOut);
    }
    if (!accessToken)
        co_return;
    // Built by hand because call() takes the bearer from m_session, which is normally empty by
    // now.
    HttpRequest request;
    request.method = "POST";
    request.url = QueryString {{u"scope"_s, scopeName(scope)}}.applyTo(m_config.serviceUrl(u"auth/v1/logout"_s));
    request.setHeader("apikey", m_config.publicKey.toUtf8());
    request.setHeader("Authorization", "Bearer " + accessToken->toUtf8());
    request.setHeader("X-Supabase-Api-Version", apiVersion);
    if (!m_transport)
        co_return;
    try {
        // A network failure is only logged, while an answer such as 500 throws, with this device
        // already signed out for local and global.
        const HttpResponse response = co_await m_transport->send(request);
        // An expired or already ended session is signed out all the same.
        if (!response.isSuccess() && response.status != 401 && response.status != 403 && response.status != 404)
            throw decodeAuthError(response.status, response.header("x-sb-error-code"), response.body);
    } catch (const NetworkException& error) {
        qCInfo(lcBackend) << "Signed out on this device; the server was not reached:" << error.what();
    }
}

QCoro::Task<User> AuthClient::getUser()
{
    const QJsonValue answer = co_await call("GET", u"/user"_s, {}, {}, Bearer::session);
    User user = User::fromJson(answer.toObject());
    // The account may have changed during the request, so the answer is saved only for the same
    // user, and only if something differs. No event is raised.
    if (m_session && m_session->user.id == user.id && !(m_session->user == user)) {
        Session updated = *m_session;
        updated.user = user;
        co_await setSession(updated);
    }
    co_return user;
}

QCoro::Task<User> AuthClient::updateUser(UserAttributes attributes)
{
    const QJsonValue answer = co_await call("PUT", u"/user"_s, {}, attributes.toJson(), Bearer::session);
    User user = User::fromJson(answer.toObject());
    // Replaces the user and keeps the tokens; a session ended during the request is not brought
    // back.
    if (m_session) {
        Session updated = *m_session;
        updated.user = user;
        co_await setSession(updated);
    }
    notify(AuthChangeEvent::userUpdated);
    co_return user;
}

QCoro::Task<> AuthClient::resetPasswordForEmail(QString email, QString redirectTo)
{
    QueryString query;
    if (!redirectTo.isEmpty())
        query.add(u"redirect_to"_s, redirectTo);
    // Marks the verifier as a recovery one, so finishing the link raises passwordRecovery.
    const QString challenge = co_await startPkce(true);
    const QJsonObject body {
        {u"email"_s, email}, {u"code_challenge"_s, challenge}, {u"code_challenge_method"_s, u"s256"_s}};
    co_await call("POST", u"/recover"_s, query, body);
}

QCoro::Task<AuthResponse> AuthClient::verifyOtp(OtpType type, QString email, QString token)
{
    const QJsonObject body {{u"type"_s, toString(type)}, {u"email"_s, email}, {u"token"_s, token}};
    const QJsonValue answer = co_await call("POST", u"/verify"_s, {}, body);
    // A recovery code also yields a session, but under its own event, so listeners can tell it
    // from an ordinary sign-in.
    co_return co_await adoptSessionAnswer(
        answer, type == OtpType::recovery ? AuthChangeEvent::passwordRecovery : AuthChangeEvent::signedIn);
}

QCoro::Task<AuthResponse> AuthClient::verifyOtpTokenHash(OtpType type, QString tokenHash)
{
    const QJsonObject body {{u"type"_s, toString(type)}, {u"token_hash"_s, tokenHash}};
    const QJsonValue answer = co_await call("POST", u"/verify"_s, {}, body);
    co_return co_await adoptSessionAnswer(
        answer, type == OtpType::recovery ? AuthChangeEvent::passwordRecovery : AuthChangeEvent::signedIn);
}

QCoro::Task<AuthResponse> AuthClient::exchangeCodeForSession(QString authCode)
{
    const QString key = verifierKey();
    const std::optional<QString> stored = co_await m_store->read(key);
    if (!stored)
        throw AuthException(400, u"pkce_verifier_missing"_s, u"No code verifier is stored on this device"_s);
    // "abc/recovery" splits into "abc" and "recovery", and "abc" stays a single part. This relies
    // on the verifier itself having no slash, which the PKCE alphabet rules out.
    const QStringList parts = stored->split(u'/');
    const QueryString query {{u"grant_type"_s, u"pkce"_s}};
    const QJsonObject body {{u"auth_code"_s, authCode}, {u"code_verifier"_s, parts.first()}};
    const QJsonValue answer = co_await call("POST", u"/token"_s, query, body);
    // Reached only after a successful exchange; a failed call throws earlier and leaves the
    // verifier for another try.
    co_await m_store->remove(key);
    const bool recovery = parts.size() > 1 && parts[1] == u"recovery"_s;
    co_return co_await adoptSessionAnswer(
        answer, recovery ? AuthChangeEvent::passwordRecovery : AuthChangeEvent::signedIn);
}

QCoro::Task<EnrolledFactor> AuthMfa::enroll(QString friendlyName, QString issuer)
{
    QJsonObject body {{u"factor_type"_s, u"totp"_s}, {u"friendly_name"_s, friendlyName}};
    if (!issuer.isEmpty())
        body.insert(u"issuer"_s, issuer);
    const QJsonValue answer = co_await m_auth.call("POST", u"/factors"_s, {}, body, AuthClient::Bearer::session);
    co_return EnrolledFactor::fromJson(answer.toObject());
}

QCoro::Task<FactorChallenge> AuthMfa::challenge(QString factorId)
{
    const QJsonObject answer = (co_await m_auth.call("POST", u"/factors/%1/challenge"_s.arg(pathSegment(factorId)), {},
                                    {}, AuthClient::Bearer::session))
                                   .toObject();
    co_return FactorChallenge {answer.value(u"id"_s).toString(), answer.value(u"type"_s).toString(),
        static_cast<qint64>(answer.value(u"expires_at"_s).toDouble())};
}

// The answer is a whole new session: it replaces the saved one and mfaChallengeVerified is raised
// before the caller gets it.
QCoro::Task<Session> AuthMfa::verify(QString factorId, QString challengeId, QString code)
{
    const QJsonObject body {{u"challenge_id"_s, challengeId}, {u"code"_s, code}};
    const QJsonValue answer = co_await m_auth.call(
        "POST", u"/factors/%1/verify"_s.arg(pathSegment(factorId)), {}, body, AuthClient::Bearer::session);
    const AuthResponse response = co_await m_auth.adoptSessionAnswer(answer, AuthChangeEvent::mfaChallengeVerified);
    if (!response.session)
        throw AuthException(200, u"unexpected_response"_s, u"The verification answer carried no session"_s);
    co_return *response.session;
}

QCoro::Task<Session> AuthMfa::challengeAndVerify(QString factorId, QString code)
{
    const FactorChallenge started = co_await challenge(factorId);
    co_return co_await verify(factorId, started.id, code);
}

QCoro::Task<QString> AuthMfa::unenroll(QString factorId)
{
    const QJsonValue answer = co_await m_auth.call(
        "DELETE", u"/factors/%1"_s.arg(pathSegment(factorId)), {}, {}, AuthClient::Bearer::session);
    // Falls back to the given id when the answer has none.
    co_return answer.toObject().value(u"id"_s).toString(factorId);
}

// Takes the factors from getUser(), so the saved session's user is brought up to date as well. The
// totp list holds verified factors only; all keeps the unverified ones too.
QCoro::Task<FactorList> AuthMfa::listFactors()
{
    const User user = co_await m_auth.getUser();
    FactorList list;
    list.all = user.factors;
    for (const Factor& factor : user.factors) {
        if (factor.factorType == u"totp"_s && factor.isVerified())
            list.totp.append(factor);
    }
    co_return list;
}

// Works from the session in memory, without a request. A token at "aal1" with a verified factor
// gives "aal1" and "aal2", meaning a second step is open; without such a factor both values are
// the same.
AssuranceLevel AuthMfa::assuranceLevel() const
{
    if (!m_auth.m_session)
        return {};
    const QString current = m_auth.m_session->assuranceLevel();
    const auto& factors = m_auth.m_session->user.factors;
    const bool verified = std::any_of(factors.begin(), factors.end(), [](const Factor& f) { return f.isVerified(); });
    return {current, verified ? u"aal2"_s : current};
}

} // namespace quillora::session
