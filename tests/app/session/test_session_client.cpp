// The backend client against a scripted HTTP server: the auth state machine, refresh timing,
// credentials on each call, the answers of tables and storage, and where the session is kept.
#include "support/fake_backend.h"

#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "quillora/engine/channels.h"
#include "quillora/engine/messenger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "core/async/run_task.h"
#include "event_names.h"

using namespace Qt::Literals::StringLiterals;
using namespace quillora::session;
namespace engine = quillora::engine;

namespace {

// JSON Web Token segments use the URL-safe alphabet with the trailing padding dropped, so the
// plain base64 text that toBase64() gives by default would not do here.
QByteArray base64Url(const QByteArray& data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Builds header, claims and signature joined by dots. The signature is a constant that does not
// depend on the claims, so these tokens suit code that reads the claims without verifying them.
QString token(const QString& name, qint64 expiresAt, const QString& aal = u"aal1"_s)
{
    // The name goes into the jti claim so that two tokens with the same expiry still differ as
    // text. Without it a test could not tell a refreshed token from the one it replaced.
    const QJsonObject claims {{u"sub"_s, u"u1"_s}, {u"exp"_s, expiresAt}, {u"aal"_s, aal}, {u"jti"_s, name}};
    return QString::fromLatin1(base64Url(R"({"alg":"HS256","typ":"JWT"})") + '.'
        + base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + ".c2ln");
}

// The default has one e-mail identity, as for a registered account. Passing an explicit empty
// array gives the answer that the sign-up test uses for an address already taken.
QJsonObject user(const QJsonArray& identities = {QJsonObject {{u"provider"_s, u"email"_s}}})
{
    return {{u"id"_s, u"u1"_s}, {u"email"_s, u"ada@school.cm"_s},
        {u"user_metadata"_s, QJsonObject {{u"full_name"_s, u"Ada"_s}}}, {u"identities"_s, identities}};
}

// The expires_in field stays at 3600 whatever the access token says. After signIn(auth, 5) the
// body still claims an hour while the token's exp claim is five seconds ahead, so the refresh
// tests depend on the client going by the token.
QByteArray sessionBody(const QString& access, const QString& refresh, const QJsonObject& owner = user())
{
    return QJsonDocument(QJsonObject {{u"access_token"_s, access}, {u"token_type"_s, u"bearer"_s},
                             {u"expires_in"_s, 3600}, {u"refresh_token"_s, refresh}, {u"user"_s, owner}})
        .toJson(QJsonDocument::Compact);
}

// The secure-storage plug-in as the host offers it, or failing as it does without a keyring.
class FakeMessenger : public engine::Messenger {
public:
    explicit FakeMessenger(bool available)
        : m_available(available)
    {
    }

    void setMethodHandler(const QString&, engine::MethodHandler) override { }
    // Answers true even when the keyring is unavailable, so the failure reaches the store as an
    // error reply to a call and not as a missing handler.
    bool hasHandler(const QString& channel) const override { return channel == engine::channels::secureStorage; }
    // Replies before it returns, exactly once on each path. The channel is checked first, then
    // availability, and only then is the secrets table touched.
    void invokeMethod(const QString& channel, const engine::MethodCall& call, engine::MethodReply reply) override
    {
        if (channel != engine::channels::secureStorage)
            return reply(engine::MethodResult::notImplemented());
        // This comes before any write, so an unavailable keyring leaves secrets empty, which the
        // secureStorage test checks.
        if (!m_available)
            return reply(engine::MethodResult::error(u"unavailable"_s, u"No secret service"_s));
        const QString key = call.argument(u"key"_s).toString();
        if (call.method == u"write"_s)
            secrets.insert(key, call.argument(u"value"_s).toString());
        else if (call.method == u"delete"_s)
            secrets.remove(key);
        // A read of a key that is not there succeeds with a null QVariant, as do write and delete.
        // An absent secret is therefore distinct from the error reply given without a keyring.
        reply(engine::MethodResult::success(
            call.method == u"read"_s && secrets.contains(key) ? QVariant(secrets[key]) : QVariant()));
    }

    // Public so that a test can look at what was written. It belongs to the messenger and not to
    // the store, so a second store on the same messenger finds the secrets of the first.
    QHash<QString, QString> secrets;

private:
    bool m_available;
};

} // namespace

// Each test runs a real BackendClient against a FakeBackend of its own. The usual order is to
// script the routes, call startClient(), perhaps signIn(), then run a call and compare the
// recorded requests, events and stored session.
class TestSessionClient : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> m_backend;
    // Shared with the client, so a test can put a session in before the start and look at it
    // afterwards. It stays unused when a test hands startClient() another store.
    std::shared_ptr<InMemorySessionStore> m_store;
    std::unique_ptr<BackendClient> m_client;
    AuthSubscription m_subscription;
    // Events in the order the listener got them. signIn() empties the list, so after it a test
    // sees just the events of its own steps.
    QList<AuthChangeEvent> m_events;
    // Errors delivered to the subscription's error callback, as opposed to those thrown out of an
    // awaited call. The background refresh test reads these, since it has no call that could
    // throw.
    QList<AuthException> m_errors;
    // Read once when the test object is built and not advanced by the tests. Data functions and
    // test bodies thus share one time base, and an expiry of m_now + 10 stays ten seconds away for
    // the client however slowly the test runs.
    qint64 m_now = QDateTime::currentSecsSinceEpoch();

    // Background refresh is off by default, because a timer that sends requests of its own would
    // upset the tests that count requests. When it is on, the tick of 1000 ms keeps the wait
    // short.
    AuthOptions options(bool autoRefresh = false)
    {
        return {.autoRefreshToken = autoRefresh, .refreshTick = std::chrono::milliseconds(1000), .clock = [this] {
                    return m_now;
                }};
    }

    // The returned reference points into m_client, so it is valid only until the client is reset
    // or startClient() is called again. The backend must already exist, because its address goes
    // into the configuration.
    AuthClient& startClient(AuthOptions authOptions, std::shared_ptr<SessionStore> store = {})
    {
        // A null store, the default argument, means the shared m_store.
        m_client = std::make_unique<BackendClient>(
            BackendConfig {m_backend->url(), u"anon-key"_s}, store ? store : m_store, std::move(authOptions));
        // Subscribing comes before initialize() so that the initialSession event is recorded. The
        // expected event lists of several tests begin with it.
        m_subscription = m_client->auth().onAuthStateChange(
            this, [this](const AuthState& state) { m_events.append(state.event); },
            [this](const AuthException& error) { m_errors.append(error); });
        quillora::async::runTask(m_client->initialize());
        return m_client->auth();
    }

    // Signs in with a session that expires `expiresIn` seconds from now.
    void signIn(AuthClient& auth, qint64 expiresIn)
    {
        // The answer is built first and captured by value, because the handler stays registered
        // after this function has returned.
        const QByteArray answer = sessionBody(token(u"first"_s, m_now + expiresIn), u"r1"_s);
        m_backend->on(
            "POST", "/auth/v1/token", [answer](const FakeBackend::Request&) { return FakeBackend::json(200, answer); });
        // The route must be scripted before this call. It stays in place afterwards, so a test
        // that needs another answer from the token endpoint registers its own handler after
        // signIn().
        quillora::async::runTask(auth.signInWithPassword(u"ada@school.cm"_s, u"secret-1"_s));
        // Drops initialSession and signedIn from the events and the password request from the log,
        // so the test that follows counts from zero.
        m_events.clear();
        m_backend->requests.clear();
    }

    // Must run before startClient(), since initialize() is what reads the store. The saved refresh
    // token is r-saved, which tells it apart from the r1 of signIn().
    void storeSession(qint64 expiresIn)
    {
        // The value has the shape of a token endpoint answer, and the key has to match the one the
        // client uses. With another key the client would start signed out.
        quillora::async::runTask(m_store->write(u"quillora.backend.session"_s,
            QString::fromUtf8(sessionBody(token(u"saved"_s, m_now + expiresIn), u"r-saved"_s))));
    }

    // Nothing stored gives nullopt. Text that is present but not a JSON object would give an empty
    // object, so has_value() says only that something was stored.
    std::optional<QJsonObject> storedSession() const
    {
        const auto value = m_store->values().value(u"quillora.backend.session"_s);
        return value.isEmpty() ? std::nullopt : std::optional(QJsonDocument::fromJson(value.toUtf8()).object());
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so no stored session,
    // scripted route or recorded event carries over.
    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        m_store = std::make_shared<InMemorySessionStore>();
        m_events.clear();
        m_errors.clear();
    }

    // Also runs after a failed check. The subscription is cancelled first so that no callback
    // arrives during the teardown, and the client goes before the server it talks to.
    void cleanup()
    {
        m_subscription.cancel();
        m_client.reset();
        m_backend.reset();
    }

    // With an hour left the saved session is outside the refresh margin, so initialising takes it
    // over from the store without a request, as the last check confirms.
    void savedSessionIsCurrentRightAfterInitialisation()
    {
        storeSession(3600);
        // The client is built here and not through startClient(), because that would subscribe a
        // listener beforehand, and this test is about one that comes after initialisation.
        m_client = std::make_unique<BackendClient>(BackendConfig {m_backend->url(), u"anon-key"_s}, m_store, options());
        quillora::async::runTask(m_client->initialize());
        QCOMPARE(m_client->auth().currentSession()->refreshToken, u"r-saved"_s);
        QCOMPARE(m_client->auth().currentUser()->email, u"ada@school.cm"_s);

        // A listener that comes later is handed the latest event.
        std::optional<AuthState> seen;
        const auto late = m_client->auth().onAuthStateChange(this, [&](const AuthState& state) { seen = state; });
        // QTRY_VERIFY keeps the event loop turning while it waits, so the check holds whether the
        // event is handed over during the subscription or from a later turn of the loop.
        QTRY_VERIFY(seen.has_value());
        QCOMPARE(toString(seen->event), u"initialSession"_s);
        QCOMPARE(seen->session->refreshToken, u"r-saved"_s);
        QVERIFY(m_backend->requests.isEmpty());
    }

    // An empty storedRefreshToken stands for no session left, and the test derives from it whether
    // a current and a stored session should exist.
    void savedSessionNearExpiry_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("storedRefreshToken");

        QTest::newRow("refreshed") << 200 << sessionBody(token(u"new"_s, m_now + 3600), u"r2"_s)
                                   << QStringList {u"initialSession"_s, u"tokenRefreshed"_s} << u"r2"_s;
        // The client starts with the saved session, so initialSession is still raised before the
        // refusal signs the user out.
        QTest::newRow("refused")
            << 400
            << QByteArray(R"({"code":"refresh_token_already_used","message":"Invalid Refresh Token: Already Used"})")
            << QStringList {u"initialSession"_s, u"signedOut"_s} << QString();
    }

    void savedSessionNearExpiry()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, events);
        QFETCH(QString, storedRefreshToken);
        storeSession(10); // within the 30 s margin
        // Has to be registered before startClient(), because the saved session is already due for
        // a refresh when the client starts.
        m_backend->on(
            "POST", "/auth/v1/token", [&](const FakeBackend::Request&) { return FakeBackend::json(status, answer); });
        AuthClient& auth = startClient(options());
        // Waits for the whole list, as the refresh may finish after startClient() has returned.
        // The comparison is ordered, so tokenRefreshed arriving before initialSession would not
        // pass.
        QTRY_COMPARE(names(m_events), events);
        // The refresh has to send the token from the store. The answer to the first row carries
        // r2, so a mix-up of old and new tokens would show here or in the stored value below.
        QCOMPARE(m_backend->requestsTo("/auth/v1/token").first().json().value(u"refresh_token"_s), u"r-saved"_s);
        // Memory and store must agree: both hold a session after a good refresh, and both are
        // empty after a refusal.
        QCOMPARE(auth.currentSession().has_value(), !storedRefreshToken.isEmpty());
        QCOMPARE(storedSession().has_value(), !storedRefreshToken.isEmpty());
        if (!storedRefreshToken.isEmpty())
            QCOMPARE(storedSession()->value(u"refresh_token"_s).toString(), storedRefreshToken);
    }

    void signInSendsCredentialsAndKeepsSession()
    {
        AuthClient& auth = startClient(options());
        const QString access = token(u"a"_s, m_now + 3600);
        m_backend->on("POST", "/auth/v1/token",
            [&](const FakeBackend::Request&) { return FakeBackend::json(200, sessionBody(access, u"r1"_s)); });
        const AuthResponse response
            = quillora::async::runTask(auth.signInWithPassword(u"ada@school.cm"_s, u"secret-1"_s));

        // The store was empty at the start, so initialising sent nothing and the first recorded
        // request is the sign-in itself.
        const FakeBackend::Request sent = m_backend->requests.first();
        QCOMPARE(sent.target, QByteArray("/auth/v1/token?grant_type=password"));
        QCOMPARE(sent.header("apikey"), QByteArray("anon-key"));
        // Nobody is signed in yet, so the public key stands in both headers: as apikey and as the
        // bearer token.
        QCOMPARE(sent.header("authorization"), QByteArray("Bearer anon-key"));
        QCOMPARE(sent.header("x-supabase-api-version"), QByteArray("2024-01-01"));
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into several macro arguments.
        QCOMPARE(sent.json(), (QJsonObject {{u"email"_s, u"ada@school.cm"_s}, {u"password"_s, u"secret-1"_s}}));
        QCOMPARE(response.session->accessToken, access);
        QCOMPARE(response.session->expiresAt, m_now + 3600); // read from the token
        // initialSession is raised even though nothing was stored. It reports that start-up is
        // over, not that a session was found.
        QCOMPARE(names(m_events), (QStringList {u"initialSession"_s, u"signedIn"_s}));
        QCOMPARE(storedSession()->value(u"access_token"_s).toString(), access);
    }

    void signInRefusal()
    {
        AuthClient& auth = startClient(options());
        // The error code is sent both in the header and in the body, with the same value in each.
        // The decoding tests cover answers where the header is missing.
        m_backend->on("POST", "/auth/v1/token", [](const FakeBackend::Request&) {
            return FakeBackend::json(400, R"({"code":"invalid_credentials","message":"Invalid login credentials"})",
                {{"x-sb-error-code", "invalid_credentials"}});
        });
        try {
            quillora::async::runTask(auth.signInWithPassword(u"ada@school.cm"_s, u"wrong"_s));
            // Reached only if no exception was thrown. QFAIL records the failure and returns from
            // the test function.
            QFAIL("signed in with a wrong password");
        } catch (const AuthException& error) {
            QCOMPARE(error.code(), u"invalid_credentials"_s);
            QCOMPARE(error.message(), u"Invalid login credentials"_s);
            QCOMPARE(error.status(), 400);
            QVERIFY(!error.isRetryable());
        }
        // A refused sign-in raises no event of its own, so the list still holds just the one from
        // start-up.
        QCOMPARE(names(m_events), QStringList {u"initialSession"_s});
        QVERIFY(!auth.currentSession());
        QVERIFY(!storedSession());
    }

    // Both rows are answered with status 200, so the client has to go by the body: the first is a
    // full session, the second a bare user object without tokens.
    void signUp_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("identitiesEmpty");

        QTest::newRow("confirmed at once") << sessionBody(token(u"a"_s, m_now + 3600), u"r1"_s) << true << false;
        QTest::newRow("address already taken")
            << QJsonDocument(user(QJsonArray())).toJson(QJsonDocument::Compact) << false << true;
    }

    void signUp()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, signedIn);
        QFETCH(bool, identitiesEmpty);
        AuthClient& auth = startClient(options());
        m_backend->on(
            "POST", "/auth/v1/signup", [&](const FakeBackend::Request&) { return FakeBackend::json(200, answer); });
        const QJsonObject metadata {{u"full_name"_s, u"Ada"_s}, {u"account_kind"_s, u"school"_s}};
        const AuthResponse response
            = quillora::async::runTask(auth.signUp(u"ada@school.cm"_s, u"secret-1"_s, metadata));

        // The metadata passed to signUp() travels under the key data, beside the credentials.
        QCOMPARE(m_backend->requests.first().json().value(u"data"_s).toObject(), metadata);
        QCOMPARE(response.session.has_value(), signedIn);
        // A user comes back in both rows, with or without a session. An empty identities list is
        // how a caller can recognise an address that is already taken.
        QCOMPARE(response.user->id, u"u1"_s);
        QCOMPARE(response.user->identities->isEmpty(), identitiesEmpty);
        // Without a session there must be neither a signedIn event nor anything in the store.
        QCOMPARE(m_events.contains(AuthChangeEvent::signedIn), signedIn);
        QCOMPARE(storedSession().has_value(), signedIn);
    }

    // The columns give the statuses to answer with, the events expected after signIn(), and
    // whether the session survives. Being unreachable leaves the user signed in, while a 400 ends
    // the session.
    void backgroundRefresh_data()
    {
        QTest::addColumn<QList<int>>("answers"); // statuses in turn; empty: the server is gone
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("signedIn");

        QTest::newRow("answered") << QList<int> {200} << QStringList {u"tokenRefreshed"_s} << true;
        QTest::newRow("server faults tried again")
            << QList<int> {503, 502, 200} << QStringList {u"tokenRefreshed"_s} << true;
        QTest::newRow("refused") << QList<int> {400} << QStringList {u"signedOut"_s} << false;
        QTest::newRow("unreachable") << QList<int> {} << QStringList {} << true;
    }

    void backgroundRefresh()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, events);
        QFETCH(bool, signedIn);
        AuthClient& auth = startClient(options(true));
        signIn(auth, 20); // expires within the margin: the next tick refreshes
        // Registered after signIn() so that it answers the refreshes in place of the sign-in
        // handler. Each request takes one status off the list: with 503, 502, 200 the third
        // request is the first to get a session.
        m_backend->on("POST", "/auth/v1/token", [&](const FakeBackend::Request&) {
            const int status = answers.isEmpty() ? 200 : answers.takeFirst();
            return status == 200
                ? FakeBackend::json(200, sessionBody(token(u"b"_s, m_now + 3600), u"r2"_s))
                : FakeBackend::json(status, R"({"code":"refresh_token_not_found","message":"Invalid Refresh Token"})");
        });
        // Evaluated before any refresh has used up a status, so it holds only for the unreachable
        // row. Stopping the server earlier would have made signIn() fail.
        if (answers.isEmpty())
            m_backend->stop();

        // A lost connection changes no state and raises no event to wait for, so this branch waits
        // for the error callback instead.
        if (events.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(!m_errors.isEmpty(), 5000);
            QVERIFY(m_errors.first().isRetryable());
        } else {
            // The limit of 5000 ms leaves room for several ticks of 1000 ms and for the repeated
            // attempts after 503 and 502.
            QTRY_COMPARE_WITH_TIMEOUT(names(m_events), events, 5000);
            // Every scripted status has been used, so the client did go through both faults before
            // it got its 200.
            QVERIFY(answers.isEmpty());
            // Faults that a later attempt makes good are not reported, and a refusal shows as
            // signedOut and not as an error.
            QVERIFY(m_errors.isEmpty());
        }
        QCOMPARE(auth.currentSession().has_value(), signedIn);
        QCOMPARE(storedSession().has_value(), signedIn);
    }

    // Background refresh is off here, so the one refresh can come only from the table calls
    // themselves.
    void expiredTokenIsRefreshedBeforeACall()
    {
        AuthClient& auth = startClient(options());
        // Five seconds is inside the refresh margin, so the token is not yet past its expiry but
        // is already treated as due.
        signIn(auth, 5);
        const QString fresh = token(u"fresh"_s, m_now + 3600);
        m_backend->on("POST", "/auth/v1/token",
            [&](const FakeBackend::Request&) { return FakeBackend::json(200, sessionBody(fresh, u"r2"_s)); });
        m_backend->on(
            "GET", "/rest/v1/person", [](const FakeBackend::Request&) { return FakeBackend::json(200, "[]"); });

        // Two calls at once share one refresh.
        auto first = m_client->from(u"person"_s).select(u"id"_s).rows();
        auto second = m_client->from(u"person"_s).select(u"id"_s).rows();
        quillora::async::runTask(std::move(first));
        quillora::async::runTask(std::move(second));
        quillora::async::runTask(m_client->from(u"person"_s).select(u"id"_s).rows()); // the fresh token serves on

        // signIn() emptied the request log, so the password sign-in on the same path is not
        // counted. One refresh serves three table calls.
        QCOMPARE(m_backend->requestsTo("/auth/v1/token").size(), 1);
        const QList<FakeBackend::Request> calls = m_backend->requestsTo("/rest/v1/person");
        QCOMPARE(calls.size(), 3);
        // Each of the calls, the two that waited for the refresh included, must carry the new
        // token. The apikey header keeps the public key whoever is signed in.
        for (const FakeBackend::Request& call : calls) {
            QCOMPARE(call.header("authorization"), "Bearer " + fresh.toLatin1());
            QCOMPARE(call.header("apikey"), QByteArray("anon-key"));
        }
        QCOMPARE(names(m_events), QStringList {u"tokenRefreshed"_s});
    }

    void signedOutCallsCarryThePublicKey()
    {
        startClient(options());
        m_backend->on(
            "POST", "/rest/v1/client_error_log", [](const FakeBackend::Request&) { return FakeBackend::Reply {201}; });
        quillora::async::runTask(
            m_client->from(u"client_error_log"_s).insert(QJsonObject {{u"kind"_s, u"app_error"_s}}).execute());
        QCOMPARE(m_backend->requests.first().header("authorization"), QByteArray("Bearer anon-key"));
    }

    // A 401 means the server no longer knows the token, which is as good as signed out, so no
    // exception is expected. A 500 is thrown to the caller, yet the local session ends all the
    // same.
    void signOut_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("throws");
        QTest::newRow("ended") << 204 << false;
        QTest::newRow("token no longer valid") << 401 << false;
        QTest::newRow("server fault") << 500 << true;
    }

    void signOut()
    {
        QFETCH(int, status);
        QFETCH(bool, throws);
        AuthClient& auth = startClient(options());
        signIn(auth, 3600);
        // Copied now, because the session is gone once signOut() has run and the token is needed
        // to check the request.
        const QString access = auth.currentSession()->accessToken;
        // Starts at -1 so that an event that was never raised cannot pass for one raised with no
        // requests sent. signIn() has emptied the log, so 0 means the logout request had not
        // arrived yet.
        qsizetype requestsWhenSignedOut = -1;
        // A new listener may first be handed the latest event, which is not signedOut at this
        // point, so the condition lets it pass by.
        const auto watcher = auth.onAuthStateChange(this, [&](const AuthState& state) {
            if (state.event == AuthChangeEvent::signedOut)
                requestsWhenSignedOut = m_backend->requests.size();
        });
        m_backend->on(
            "POST", "/auth/v1/logout", [&](const FakeBackend::Request&) { return FakeBackend::Reply {status}; });
        bool thrown = false;
        try {
            quillora::async::runTask(auth.signOut());
        } catch (const AuthException&) {
            thrown = true;
        }
        QCOMPARE(thrown, throws);
        QCOMPARE(requestsWhenSignedOut, 0); // raised before the server heard of it
        QCOMPARE(m_backend->requests.first().target, QByteArray("/auth/v1/logout?scope=local"));
        QCOMPARE(m_backend->requests.first().header("authorization"), "Bearer " + access.toLatin1());
        QCOMPARE(names(m_events), QStringList {u"signedOut"_s});
        // These hold in every row, the server fault included: the outcome of the request has no
        // say in whether the session is dropped.
        QVERIFY(!auth.currentSession());
        QVERIFY(!storedSession());
    }

    void userCallsRaiseTheirEvents()
    {
        AuthClient& auth = startClient(options());
        signIn(auth, 3600);
        // Same id and e-mail as before with only the name changed. The server answers with the
        // whole user, while the request below must carry just the changed data.
        QJsonObject renamed = user();
        renamed.insert(u"user_metadata"_s, QJsonObject {{u"full_name"_s, u"Ada L."_s}});
        m_backend->on("PUT", "/auth/v1/user",
            [&](const FakeBackend::Request&) { return FakeBackend::json(200, QJsonDocument(renamed).toJson()); });
        quillora::async::runTask(auth.updateUser({.data = QJsonObject {{u"full_name"_s, u"Ada L."_s}}}));
        QCOMPARE(m_backend->requests.last().json(),
            (QJsonObject {{u"data"_s, QJsonObject {{u"full_name"_s, u"Ada L."_s}}}}));
        QCOMPARE(auth.currentUser()->userMetadata.value(u"full_name"_s), u"Ada L."_s);
        // The stored session has to take over the new user as well, otherwise the old name would
        // return at the next start.
        QCOMPARE(storedSession()->value(u"user"_s).toObject(), renamed);

        // The third argument sets the aal claim, which is what lifts the assurance level checked
        // below. The default tokens carry aal1.
        const QString stepped = token(u"aal2"_s, m_now + 3600, u"aal2"_s);
        // The factor id is "f 1" with a space, so the client has to percent-encode it as one path
        // segment for this route and the verify route to match.
        m_backend->on("POST", "/auth/v1/factors/f%201/challenge", [](const FakeBackend::Request&) {
            return FakeBackend::json(200, R"({"id":"c1","type":"totp","expires_at":1})");
        });
        m_backend->on("POST", "/auth/v1/factors/f%201/verify",
            [&](const FakeBackend::Request&) { return FakeBackend::json(200, sessionBody(stepped, u"r3"_s)); });
        quillora::async::runTask(auth.mfa().challengeAndVerify(u"f 1"_s, u"123456"_s));
        // One call sends two requests, and the last is the verification. The id c1 comes from the
        // challenge answer, which shows that the first result is passed on to the second request.
        QCOMPARE(
            m_backend->requests.last().json(), (QJsonObject {{u"challenge_id"_s, u"c1"_s}, {u"code"_s, u"123456"_s}}));
        QCOMPARE(auth.mfa().assuranceLevel().current, u"aal2"_s);
        QCOMPARE(names(m_events), (QStringList {u"userUpdated"_s, u"mfaChallengeVerified"_s}));
        // Verification answers with a complete new session, so its refresh token r3 has replaced
        // the r1 from signIn().
        QCOMPARE(storedSession()->value(u"refresh_token"_s).toString(), u"r3"_s);
    }

    void tableAnswers()
    {
        startClient(options());
        // One handler serves the whole test. The Accept header picks out single(), which gets the
        // 406, and otherwise the id filter in the target decides between two rows, none and one.
        m_backend->on("GET", "/rest/v1/person", [](const FakeBackend::Request& request) {
            if (request.header("accept") == "application/vnd.pgrst.object+json")
                return FakeBackend::json(406,
                    R"({"code":"PGRST116","message":"Cannot coerce the result to a single JSON object","details":"The result contains 0 rows","hint":null})");
            const QByteArray rows = request.target.contains("id=eq.two") ? R"([{"id":"a"},{"id":"b"}])"
                : request.target.contains("id=eq.none")                  ? "[]"
                                                                         : R"([{"id":"a"}])";
            // In Content-Range the figure after the slash is the total, so the client must report
            // 42 although one row came back. Status 206 marks a partial result and must count as
            // success.
            return FakeBackend::json(206, rows, {{"Content-Range", "0-0/42"}});
        });
        const RestResult counted
            = quillora::async::runTask(m_client->from(u"person"_s).select(u"id"_s).count().execute());
        QCOMPARE(counted.count, std::optional<qint64>(42));
        QCOMPARE(counted.rows(), (QJsonArray {QJsonObject {{u"id"_s, u"a"_s}}}));

        // No row is an ordinary answer for maybeSingle(): it gives an empty optional, where
        // single() throws below.
        QVERIFY(!quillora::async::runTask(m_client->from(u"person"_s).eq(u"id"_s, u"none"_s).maybeSingle()));
        QCOMPARE(
            quillora::async::runTask(m_client->from(u"person"_s).eq(u"id"_s, u"one"_s).maybeSingle())->value(u"id"_s),
            u"a"_s);
        // The server answers two rows with a success status, so the exception has to come from the
        // client's own check of the row count.
        QVERIFY_THROWS_EXCEPTION(
            RestException, quillora::async::runTask(m_client->from(u"person"_s).eq(u"id"_s, u"two"_s).maybeSingle()));
        try {
            quillora::async::runTask(m_client->from(u"person"_s).eq(u"id"_s, u"none"_s).single());
            QFAIL("no row made a single one");
        } catch (const RestException& error) {
            QCOMPARE(error.status(), 406);
            QCOMPARE(error.code(), u"PGRST116"_s);
            QCOMPARE(error.details(), u"The result contains 0 rows"_s);
        }

        m_backend->on("POST", "/rest/v1/rpc/platform_usage",
            [](const FakeBackend::Request&) { return FakeBackend::json(200, "17"); });
        // A procedure may return a bare value instead of rows, so data holds the number 17 itself.
        QCOMPARE(quillora::async::runTask(m_client->rpc(u"platform_usage"_s).execute()).data, QJsonValue(17));

        // Left to the end, since no route answers after this. A server that cannot be reached
        // gives NetworkException, not the RestException used for refusals.
        m_backend->stop();
        QVERIFY_THROWS_EXCEPTION(NetworkException, quillora::async::runTask(m_client->from(u"school"_s).rows()));
    }

    void storageAnswers()
    {
        startClient(options());
        const StorageBucket avatars = m_client->storage(u"avatars"_s);
        m_backend->on("POST", "/storage/v1/object/avatars/u1/a.png", [](const FakeBackend::Request&) {
            return FakeBackend::json(200, R"({"Id":"x","Key":"avatars/u1/a.png"})");
        });
        // The result is the Key field of the answer, which has the bucket name in front of the
        // path that was passed in.
        QCOMPARE(
            quillora::async::runTask(avatars.upload(u"u1/a.png"_s, "png", {.upsert = true})), u"avatars/u1/a.png"_s);
        QCOMPARE(m_backend->requests.last().body, QByteArray("png"));

        // The handler checks the request as well: a lifetime other than 3600 is answered with 400,
        // and the call would then not yield the address.
        m_backend->on("POST", "/storage/v1/object/sign/avatars/u1/a.png", [](const FakeBackend::Request& request) {
            return FakeBackend::json(request.json().value(u"expiresIn"_s).toInt() == 3600 ? 200 : 400,
                R"({"signedURL":"/object/sign/avatars/u1/a.png?token=t.k.n"})");
        });
        // The server gives an address relative to the storage root, so the client has to put the
        // backend address and /storage/v1 in front and leave the token query as it is.
        QCOMPARE(quillora::async::runTask(avatars.createSignedUrl(u"u1/a.png"_s, 3600)),
            QUrl(m_backend->url().toString() + u"/storage/v1/object/sign/avatars/u1/a.png?token=t.k.n"_s));

        // Storage reports a missing object as HTTP 400 with the real status in the body, so the
        // test compares effectiveStatus() and not the status of the reply.
        m_backend->on("GET", "/storage/v1/object/authenticated/avatars/u1/gone.png", [](const FakeBackend::Request&) {
            return FakeBackend::json(
                400, R"({"statusCode":"404","code":"NoSuchKey","error":"not_found","message":"Object not found"})");
        });
        try {
            quillora::async::runTask(avatars.download(u"u1/gone.png"_s));
            QFAIL("a missing object was downloaded");
        } catch (const StorageException& error) {
            QCOMPARE(error.effectiveStatus(), 404);
            QCOMPARE(error.statusCode(), u"404"_s);
        }

        // Echoes the prefixes it was sent, so the one comparison below covers both the request
        // body and the decoded answer.
        m_backend->on("DELETE", "/storage/v1/object/avatars", [](const FakeBackend::Request& request) {
            return FakeBackend::json(200, QJsonDocument(request.json().value(u"prefixes"_s).toArray()).toJson());
        });
        QCOMPARE(quillora::async::runTask(avatars.remove({u"u1/a.png"_s})), QJsonArray {u"u1/a.png"_s});
    }

    void secureStorage_data()
    {
        QTest::addColumn<bool>("available");
        QTest::newRow("keyring present") << true;
        QTest::newRow("no keyring service") << false;
    }

    // Runs the client twice on one messenger, which plays the part of a keyring that outlasts a
    // run of the program.
    void secureStorage()
    {
        QFETCH(bool, available);
        FakeMessenger messenger(available);
        auto store = std::make_shared<SecureSessionStore>(&messenger);
        AuthClient& auth = startClient(options(), store);
        signIn(auth, 3600);
        // Without a keyring the store falls back to memory. The session still works for the
        // current run, as the check on currentSession() shows, but nothing reaches the messenger.
        QCOMPARE(store->isHeldInMemory(), !available);
        QCOMPARE(messenger.secrets.contains(u"quillora.backend.session"_s), available);
        QVERIFY(auth.currentSession());

        // The next run restores it from the keyring, when there is one.
        m_subscription.cancel();
        // Ends the first run. The next client gets a new SecureSessionStore with empty memory, so
        // a session can come only from the secrets in the messenger.
        m_client.reset();
        startClient(options(), std::make_shared<SecureSessionStore>(&messenger));
        QCOMPARE(m_client->auth().currentSession().has_value(), available);
    }
};

// Provides a main() with a QCoreApplication, whose event loop the network and the timers need, and
// no GUI. The .moc file is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSessionClient)
#include "test_session_client.moc"
