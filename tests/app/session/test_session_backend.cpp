// The backend client against the local server, started in-process on a free port.
#include "support/backend_fixture.h"

#include "core/async/run_task.h"
#include "event_names.h"

#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "server.h"
#include "settings.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace quillora::session;
using quillora::backend::Settings;
using quillora::backend::testing::BackendFixture;

namespace {

// Collects five bits per character and emits a byte whenever eight are there. "ME" is 12 and 4:
// the buffer becomes 12 * 32 + 4 = 388 with 10 bits, and 388 >> 2 = 97 gives 'a'. The two bits
// left over at the end are dropped.
QByteArray base32Decode(const QString& text)
{
    static const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"_s;
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar c : text.toUpper()) {
        const qsizetype value = alphabet.indexOf(c);
        // This skips every character outside the alphabet, not just '='; a space or a hyphen in
        // the secret is ignored as well.
        if (value < 0)
            continue; // padding
        buffer = (buffer << 5) | quint32(value);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            // The buffer is never cleared: bits already emitted stay above the current ones until
            // they shift out of the 32-bit value, and the mask keeps them out of the byte.
            out.append(char((buffer >> bits) & 0xff));
        }
    }
    return out;
}

// The six-digit code of RFC 6238 (SHA-1, 30 s steps) for the given time.
QString totp(const QString& secret, qint64 unixTime)
{
    // The counter is hashed as eight bytes, most significant first, so the loop fills it from
    // index 7 downwards. Time 59 is step 1, which gives seven zero bytes and then 1.
    QByteArray counter(8, 0);
    for (qint64 step = unixTime / 30, i = 7; i >= 0; --i, step >>= 8)
        counter[i] = char(step & 0xff);
    const QByteArray mac = QMessageAuthenticationCode::hash(counter, base32Decode(secret), QCryptographicHash::Sha1);
    // The low four bits of the last byte choose where to read, so the offset is 0 to 15. Four
    // bytes from there end at index 18 at most, within the 20 bytes of a SHA-1 hash.
    const int offset = mac.back() & 0x0f;
    // Masking with 0x7f clears the top bit, which keeps the number below 2^31. The quint8 casts
    // matter where char is signed: without them a byte such as 0xff would widen to 0xffffffff and
    // overwrite the higher bytes.
    const quint32 binary = (quint32(mac[offset] & 0x7f) << 24) | (quint32(quint8(mac[offset + 1])) << 16)
        | (quint32(quint8(mac[offset + 2])) << 8) | quint32(quint8(mac[offset + 3]));
    // Short results are padded to six digits: 1234 becomes "001234".
    return u"%1"_s.arg(binary % 1000000, 6, 10, QLatin1Char('0'));
}

} // namespace

// Every test starts its own server and client through startClient(), and cleanup() drops them, so
// accounts and sessions do not leak from one test to the next. Auth events gather in m_events,
// which the helpers empty so that a test compares only the events it caused itself.
class TestSessionBackend : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<BackendFixture> m_server;
    std::unique_ptr<BackendClient> m_client;
    AuthSubscription m_subscription;
    QList<AuthChangeEvent> m_events;

    // Reads the address and key from the running server, so m_server must exist. Tests also use it
    // to connect a second client to the same server.
    BackendConfig config() const
    {
        return {
            QUrl(QString::fromStdString(m_server->backend().baseUrl())), QString::fromStdString(m_server->publicKey())};
    }

    // The adjust function reaches the fixture before the server is used, for tests that need other
    // token times. The returned reference belongs to m_client and ends with it.
    AuthClient& startClient(std::function<void(Settings&)> adjust = {})
    {
        m_server = std::make_unique<BackendFixture>(adjust);
        // With automatic refresh off, no background refresh can change tokens or add events in the
        // middle of a test.
        m_client = std::make_unique<BackendClient>(
            config(), std::make_shared<InMemorySessionStore>(), AuthOptions {.autoRefreshToken = false});
        m_subscription = m_client->auth().onAuthStateChange(
            this, [this](const AuthState& state) { m_events.append(state.event); });
        quillora::async::runTask(m_client->initialize());
        // Drops whatever initialize() raised, as the listener was already attached by then.
        m_events.clear();
        return m_client->auth();
    }

    // Creates the account and leaves it signed in, then forgets the events of doing so. Tests that
    // check the sign-up itself call auth.signUp directly.
    void signUp(AuthClient& auth, const QString& email)
    {
        quillora::async::runTask(auth.signUp(email, u"secret-pass"_s, {{u"full_name"_s, u"Ada Lovelace"_s}}));
        m_events.clear();
    }

private Q_SLOTS:
    void cleanup()
    {
        // The listener captures this test object and writes to m_events, so it is cancelled before
        // the client goes. The client in turn goes before the server it talks to.
        m_subscription.cancel();
        m_client.reset();
        m_server.reset();
        m_events.clear();
    }

    void publicKeyComesFromTheLocalServer()
    {
        startClient();
        // resolve() is steered through environment variables here. They point it at the data
        // directory and address of the server already running, so the key it finds must be that
        // server's own.
        qputenv("QUILLORA_BACKEND_PROGRAM", QUILLORA_BACKEND_PROGRAM);
        qputenv("QUILLORA_DATA_DIR", QByteArray::fromStdString(m_server->backend().settings().dataDir.string()));
        qputenv("QUILLORA_BACKEND_URL", config().url.toEncoded());
        // The ini file does not exist, so the settings are empty and cannot supply a
        // configuration.
        const BackendConfig resolved = quillora::async::runTask(
            BackendConfig::resolve(QSettings(m_dir.filePath(u"none.ini"_s), QSettings::IniFormat)));
        // Cleared before the comparison, because a failing QCOMPARE returns at once and would
        // leave the variables set for later tests.
        for (const char* name : {"QUILLORA_BACKEND_PROGRAM", "QUILLORA_DATA_DIR", "QUILLORA_BACKEND_URL"})
            qunsetenv(name);
        QCOMPARE(resolved, config());
    }

    void signUpWithMetadataThenSignIn()
    {
        AuthClient& auth = startClient();
        const QJsonObject metadata {{u"full_name"_s, u"Ada Lovelace"_s}, {u"account_kind"_s, u"school"_s}};
        const AuthResponse signedUp
            = quillora::async::runTask(auth.signUp(u"ada@school.cm"_s, u"secret-pass"_s, metadata));
        QVERIFY(signedUp.session);
        QCOMPARE(signedUp.user->userMetadata.value(u"account_kind"_s), u"school"_s);

        quillora::async::runTask(auth.signOut());
        const AuthResponse signedIn
            = quillora::async::runTask(auth.signInWithPassword(u"ada@school.cm"_s, u"secret-pass"_s));
        QCOMPARE(signedIn.user->id, signedUp.user->id);
        QCOMPARE(signedIn.user->userMetadata.value(u"full_name"_s), u"Ada Lovelace"_s);
        // A password alone gives the first assurance level; authenticatorFactors() raises it to
        // the second.
        QCOMPARE(auth.currentSession()->assuranceLevel(), u"aal1"_s);
        // Signing up already signs the user in, which is where the first of the three events comes
        // from.
        QCOMPARE(names(m_events), (QStringList {u"signedIn"_s, u"signedOut"_s, u"signedIn"_s}));

        // The same address again: refused, no session.
        try {
            quillora::async::runTask(auth.signUp(u"ada@school.cm"_s, u"other-pass"_s));
            // QFAIL returns from the test, so getting past this block requires the exception. The
            // other refusal checks in this class work the same way.
            QFAIL("the address was taken twice");
        } catch (const AuthException& error) {
            QCOMPARE(error.code(), u"user_already_exists"_s);
        }
    }

    void wrongPasswordIsInvalidCredentials()
    {
        AuthClient& auth = startClient();
        signUp(auth, u"ada@school.cm"_s);
        // Signing up left a session behind. It has to go first, or the final check could not show
        // that the failed attempts created none.
        quillora::async::runTask(auth.signOut());
        // A known address with a wrong password and an unknown address must get the same code and
        // status, so the answer does not tell which addresses have an account.
        for (const QString& email : {u"ada@school.cm"_s, u"nobody@school.cm"_s}) {
            try {
                quillora::async::runTask(auth.signInWithPassword(email, u"wrong-pass"_s));
                QFAIL("signed in with a wrong password");
            } catch (const AuthException& error) {
                QCOMPARE(error.code(), u"invalid_credentials"_s);
                QCOMPARE(error.status(), 400);
            }
        }
        QVERIFY(!auth.currentSession());
    }

    void refreshRotatesAndAUsedTokenFails()
    {
        // Past the reuse interval (here none at all), a used token coming back is a copy.
        AuthClient& auth = startClient([](Settings& settings) { settings.refreshTokenReuseInterval = 0; });
        signUp(auth, u"ada@school.cm"_s);
        // Copied by value, because the refresh below replaces the client's current session and the
        // old token is still needed afterwards.
        const Session before = *auth.currentSession();
        const Session after = *quillora::async::runTask(auth.refreshSession()).session;
        QVERIFY(after.refreshToken != before.refreshToken);
        QCOMPARE(names(m_events), QStringList {u"tokenRefreshed"_s});

        // Another device holding the used token is refused and signed out.
        auto store = std::make_shared<InMemorySessionStore>();
        // Seeds the store with the old session under the key the client reads, so that
        // initialize() restores it as if this device had saved it earlier.
        quillora::async::runTask(store->write(u"quillora.backend.session"_s,
            QString::fromUtf8(QJsonDocument(before.toJson()).toJson(QJsonDocument::Compact))));
        BackendClient other(config(), store, AuthOptions {.autoRefreshToken = false});
        quillora::async::runTask(other.initialize());
        try {
            quillora::async::runTask(other.auth().refreshSession());
            QFAIL("a used refresh token served again");
        } catch (const AuthException& error) {
            // Either code will do: what matters is that the used token is refused, not how the
            // server words it.
            QVERIFY2(error.code() == u"refresh_token_already_used"_s || error.code() == u"refresh_token_not_found"_s,
                qPrintable(error.code()));
        }
        // A refused refresh has to clean up everything on that client: the session in memory, the
        // stored copy, and the state its listeners see.
        QVERIFY(!other.auth().currentSession());
        QVERIFY(store->values().isEmpty());
        QCOMPARE(toString(other.auth().latestState()->event), u"signedOut"_s);
    }

    void aSecondProcessRefreshingTheSameSessionStaysSignedIn()
    {
        // Two processes holding one session both refresh it within the reuse interval: both go on with the same
        // new session, and neither is signed out.
        AuthClient& auth = startClient();
        // Unlike the test above, this one leaves the server's reuse interval at its default, so a
        // used token coming back shortly afterwards is still honoured.
        signUp(auth, u"ada@school.cm"_s);
        const Session before = *auth.currentSession();
        const Session after = *quillora::async::runTask(auth.refreshSession()).session;
        auto store = std::make_shared<InMemorySessionStore>();
        quillora::async::runTask(store->write(u"quillora.backend.session"_s,
            QString::fromUtf8(QJsonDocument(before.toJson()).toJson(QJsonDocument::Compact))));
        BackendClient other(config(), store, AuthOptions {.autoRefreshToken = false});
        quillora::async::runTask(other.initialize());
        const Session shared = *quillora::async::runTask(other.auth().refreshSession()).session;
        // The second client sent the old token and received the one the first client already
        // holds, not a further rotation.
        QCOMPARE(shared.refreshToken, after.refreshToken);
        QCOMPARE(toString(other.auth().latestState()->event), u"tokenRefreshed"_s);
        // Sharing must not use up the new token: the first client can still refresh with it and
        // moves on to another one.
        const Session next = *quillora::async::runTask(auth.refreshSession()).session;
        QVERIFY(next.refreshToken != after.refreshToken);
        QVERIFY(auth.currentSession());
    }

    void signOutRaisesSignedOutAndEndsTheSession()
    {
        AuthClient& auth = startClient();
        signUp(auth, u"ada@school.cm"_s);
        // Taken before signing out, since there is no current session to read it from afterwards.
        const std::string token = auth.currentSession()->accessToken.toStdString();
        quillora::async::runTask(auth.signOut());
        QCOMPARE(names(m_events), QStringList {u"signedOut"_s});
        QVERIFY(!auth.currentSession());
        // The request goes past the client with the old access token. A client that merely forgot
        // its session locally would pass the checks above but fail this one.
        QCOMPARE(m_server->send("GET", "/auth/v1/user", {}, token).status, 403); // the server ended it too
    }

    void expiredAccessTokenIsRefreshedBeforeACall()
    {
        AuthClient& auth = startClient([](Settings& settings) { settings.tokenLifetime = 1; });
        signUp(auth, u"ada@school.cm"_s);
        const QString expired = auth.currentSession()->accessToken;
        // The token lives a second: the server refuses it once it has expired.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->send("GET", "/auth/v1/user", {}, expired.toStdString()).status, 403, 5000);

        // The caller does nothing about the expired token: getUser() renews it first, which shows
        // in the changed access token and the single refresh event.
        const User user = quillora::async::runTask(auth.getUser());
        QCOMPARE(user.email, u"ada@school.cm"_s);
        QVERIFY(auth.currentSession()->accessToken != expired);
        QCOMPARE(names(m_events), QStringList {u"tokenRefreshed"_s});
    }

    void authenticatorFactors()
    {
        AuthClient& auth = startClient();
        signUp(auth, u"ada@school.cm"_s);
        const EnrolledFactor factor = quillora::async::runTask(auth.mfa().enroll(u"Authenticator"_s));
        QVERIFY(!factor.secret.isEmpty());
        QVERIFY(factor.uri.startsWith(u"otpauth://totp/"_s));

        // A second factor of that name clashes while the first one lives.
        try {
            quillora::async::runTask(auth.mfa().enroll(u"Authenticator"_s));
            QFAIL("two factors share a name");
        } catch (const AuthException& error) {
            QCOMPARE(error.code(), u"mfa_factor_name_conflict"_s);
            QCOMPARE(error.status(), 422);
        }

        // Computed from the enrolled secret just as an authenticator app would do it, for the
        // current 30-second step.
        const QString code = totp(factor.secret, QDateTime::currentSecsSinceEpoch());
        try {
            // The wrong code must be wrong for certain: if the right one happens to be 000000,
            // 111111 is sent instead.
            quillora::async::runTask(
                auth.mfa().challengeAndVerify(factor.id, code == u"000000"_s ? u"111111"_s : u"000000"_s));
            QFAIL("a wrong code was accepted");
        } catch (const AuthException& error) {
            QCOMPARE(error.code(), u"mfa_verification_failed"_s);
        }
        // The earlier wrong attempt must not spoil the factor: the right code still verifies it
        // and lifts the session to the second level.
        const Session stepped = quillora::async::runTask(auth.mfa().challengeAndVerify(factor.id, code));
        QCOMPARE(stepped.assuranceLevel(), u"aal2"_s);
        QVERIFY(m_events.contains(AuthChangeEvent::mfaChallengeVerified));

        FactorList factors = quillora::async::runTask(auth.mfa().listFactors());
        QCOMPARE(factors.totp.size(), 1);
        QCOMPARE(factors.totp.first().id, factor.id);
        QCOMPARE(auth.mfa().assuranceLevel().next, u"aal2"_s);

        QCOMPARE(quillora::async::runTask(auth.mfa().unenroll(factor.id)), factor.id);
        factors = quillora::async::runTask(auth.mfa().listFactors());
        // Checks the list of all factors rather than just the totp one, so nothing of any kind may
        // remain.
        QVERIFY(factors.all.isEmpty());
    }

    void tablesProceduresAndStorage()
    {
        AuthClient& auth = startClient();
        // Signed out, the public key may still report an error.
        quillora::async::runTask(m_client->from(u"client_error_log"_s)
                                     .insert(QJsonObject {{u"kind"_s, u"app_error"_s}, {u"message"_s, u"boom"_s}})
                                     .execute());

        signUp(auth, u"ada@school.cm"_s);
        const QString uid = auth.currentUser()->id;
        // A query that matches no row is not an error with maybeSingle(): it gives an empty
        // optional. An unknown table, just below, does throw.
        QVERIFY(quillora::async::runTask(
                    m_client->from(u"school"_s).select(u"id, name"_s).eq(u"id"_s, u"none"_s).maybeSingle())
            == std::nullopt);
        try {
            quillora::async::runTask(m_client->from(u"no_such_table"_s).select().rows());
            QFAIL("an unknown table answered");
        } catch (const RestException& error) {
            QCOMPARE(error.code(), u"PGRST205"_s);
            QCOMPARE(error.status(), 404);
        }
        quillora::async::runTask(m_client->rpc(u"record_activity"_s).execute());

        const StorageBucket avatars = m_client->storage(u"avatars"_s);
        // The object lies in a folder named after the user's id, so the path is built from the
        // signed-in account.
        const QString path = uid + u"/avatar.png"_s;
        // The upload answers with the bucket name in front of the path, while the later calls on
        // the bucket take the path alone.
        QCOMPARE(quillora::async::runTask(
                     avatars.upload(path, "png bytes", {.contentType = u"image/png"_s, .upsert = true})),
            u"avatars/"_s + path);
        QCOMPARE(quillora::async::runTask(avatars.download(path)), QByteArray("png bytes"));
        try {
            // The same path without the upsert flag must give a conflict instead of replacing the
            // stored bytes.
            quillora::async::runTask(avatars.upload(path, "again", {.contentType = u"image/png"_s}));
            QFAIL("an object was overwritten without upsert");
        } catch (const StorageException& error) {
            QCOMPARE(error.effectiveStatus(), 409);
        }
        const QUrl signedUrl = quillora::async::runTask(avatars.createSignedUrl(path, 3600));
        // Only the start of the link is compared, up to the bucket name; the rest is left
        // unchecked.
        QVERIFY(signedUrl.toString().startsWith(config().url.toString() + u"/storage/v1/object/sign/avatars/"_s));
        // The result has one entry per removed object, so a size of 1 shows that the path was
        // found. The download below then confirms that it is gone.
        QCOMPARE(quillora::async::runTask(avatars.remove({path})).size(), 1);
        try {
            quillora::async::runTask(avatars.download(path));
            QFAIL("a removed object was downloaded");
        } catch (const StorageException& error) {
            QCOMPARE(error.effectiveStatus(), 404);
        }
    }
};

// Runs the tests with a QCoreApplication, so there is an event loop for the network calls but no
// need for a display.
QTEST_GUILESS_MAIN(TestSessionBackend)
#include "test_session_backend.moc"
