// The auth service over HTTP: accounts, sessions and refresh tokens, errors in both shapes, and TOTP factors.
#include "support/backend_fixture.h"

#include "crypto/encoding.h"
#include "crypto/jwt.h"
#include "crypto/totp.h"
#include "keys.h"
#include "server.h"
#include "settings.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;

namespace {

// This header selects the error shape in which `code` is a string such as invalid_credentials.
// Without it the auth service puts the numeric status there, as
// legacyErrorShapeWithoutVersionHeader checks.
const httplib::Headers versioned {{"X-Supabase-Api-Version", "2024-01-01"}};

// Reads a session token's claims without checking its signature, so a test can look at what the
// server issued. If the payload does not decode, the result is an empty object and the caller's
// comparisons fail instead of crashing.
QJsonObject claimsOf(const QJsonObject& session)
{
    const std::string token = BackendFixture::token(session);
    const auto first = token.find('.');
    // The payload lies between the first two dots. For "aaa.bbbb.cc" first is 3 and the second dot
    // is at 8, so 8 - 3 - 1 = 4 characters are taken from position 4.
    const auto payload = base64UrlDecode(token.substr(first + 1, token.find('.', first + 1) - first - 1));
    return QJsonDocument::fromJson(QByteArray::fromStdString(payload.value_or(""))).object();
}

// Auth replies must have been requested with the versioned header: toString() on a numeric `code`
// gives an empty string, which would look like a missing code.
QString errorCode(const Reply& reply)
{
    return reply.object().value(QLatin1String("code")).toString();
}

} // namespace

// Every test talks to a real server over HTTP through m_server. Most requests go through post,
// while enrol and verifyFactor wrap the calls that the TOTP tests share. Requests that need
// another method, other headers or no version header call m_server->send directly.
class TestBackendAuth : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and also before each data row, so refusals can
    // register the same address again for every row.
    void init() { m_server = std::make_unique<BackendFixture>(); }
    // Runs after a failed check too, so the fixture is gone before the next init builds another.
    void cleanup() { m_server.reset(); }

    void signUpWithMetadataThenSignIn();
    void refusals_data();
    void refusals();
    void legacyErrorShapeWithoutVersionHeader();
    void refreshRotatesAndReuseEndsTheSession();
    void refreshRetryWithinTheReuseInterval();
    void signOutEndsTheSession();
    void aSessionEndedOnOneServerEndsOnTheOther();
    void bearerChecks();
    void updateUser();
    void totpEnrolVerifyUnenrol();
    void totpOtherDevicesMustStepUp();
    void totpExpiredChallenge();

private:
    // Adds the versioned header to each request, so errorCode can read any refusal that comes
    // back. The token defaults to empty for calls made before sign-in, such as sign-up and
    // refresh.
    Reply post(const std::string& path, const QJsonObject& body, const std::string& token = {})
    {
        return m_server->send("POST", path, text(body), token, versioned);
    }
    QJsonObject enrol(const std::string& token, const QString& name, int expectedStatus = 200);
    Reply verifyFactor(const std::string& token, const QString& factorId, const std::string& code);

    // Held by pointer so that a test can swap in a server with other settings, as
    // refreshRotatesAndReuseEndsTheSession does.
    std::unique_ptr<BackendFixture> m_server;
};

// Returns the reply body, from which callers take `id` for verifyFactor and `totp.secret` for
// computing codes. Pass another expectedStatus to check a refusal.
QJsonObject TestBackendAuth::enrol(const std::string& token, const QString& name, int expectedStatus)
{
    const Reply reply = post("/auth/v1/factors",
        {{QLatin1String("factor_type"), QLatin1String("totp")}, {QLatin1String("friendly_name"), name}}, token);
    // The comparison below reports only the two status numbers, so the body is printed to show the
    // server's reason.
    if (reply.status != expectedStatus)
        qWarning() << reply.body.c_str();
    // On failure QCOMPARE leaves with a bare return, which does not compile in a function that
    // returns a value. The lambda takes that return instead, so a mismatch is recorded as a
    // failure but enrol still carries on and returns the body.
    [&] { QCOMPARE(reply.status, expectedStatus); }();
    return reply.object();
}

// Runs both steps of a verification: it opens a challenge, then answers it with the code. Each
// call opens a challenge of its own, so a wrong attempt and the next one do not share an id. Only
// the reply to the second step is returned.
Reply TestBackendAuth::verifyFactor(const std::string& token, const QString& factorId, const std::string& code)
{
    const std::string base = "/auth/v1/factors/" + factorId.toStdString();
    const Reply challenge = post(base + "/challenge", {}, token);
    const QString challengeId = challenge.object().value(QLatin1String("id")).toString();
    return post(base + "/verify",
        {{QLatin1String("challenge_id"), challengeId}, {QLatin1String("code"), QString::fromStdString(code)}}, token);
}

// Checks that the sign-up reply, the claims in its token and a later read of the account all agree
// with each other.
void TestBackendAuth::signUpWithMetadataThenSignIn()
{
    const QJsonObject metadata {{QLatin1String("full_name"), QLatin1String("Head Office")},
        {QLatin1String("account_kind"), QLatin1String("school")}};
    const QJsonObject session = m_server->signUp(" Head@School.test ", "secret-pass", metadata);
    QCOMPARE(session.value(QLatin1String("token_type")).toString(), QStringLiteral("bearer"));
    const QJsonObject user = session.value(QLatin1String("user")).toObject();
    QCOMPARE(user.value(QLatin1String("email")).toString(), QStringLiteral("head@school.test"));
    QCOMPARE(user.value(QLatin1String("user_metadata")).toObject(), metadata);
    QCOMPARE(user.value(QLatin1String("identities")).toArray().size(), 1);

    // The token must name the same user as the reply body, at level aal1 because only a password
    // was given.
    const QJsonObject claims = claimsOf(session);
    QCOMPARE(claims.value(QLatin1String("sub")).toString(), user.value(QLatin1String("id")).toString());
    QCOMPARE(claims.value(QLatin1String("aud")).toString(), QStringLiteral("authenticated"));
    QCOMPARE(claims.value(QLatin1String("role")).toString(), QStringLiteral("authenticated"));
    QCOMPARE(claims.value(QLatin1String("aal")).toString(), QStringLiteral("aal1"));
    QCOMPARE(claims.value(QLatin1String("amr")).toArray().first().toObject().value(QLatin1String("method")).toString(),
        QStringLiteral("password"));
    QVERIFY(!claims.value(QLatin1String("session_id")).toString().isEmpty());
    // Comparing the difference keeps the check independent of the clock: a token issued at 1000
    // must expire at 4600.
    QCOMPARE(claims.value(QLatin1String("exp")).toInteger() - claims.value(QLatin1String("iat")).toInteger(), 3600);
    // The session repeats the token's expiry, and the two must not drift apart.
    QCOMPARE(session.value(QLatin1String("expires_at")).toInteger(), claims.value(QLatin1String("exp")).toInteger());

    // A second sign-in gets a refresh token of its own instead of sharing the one from sign-up.
    const QJsonObject signedIn = m_server->signIn("head@school.test");
    QVERIFY(signedIn.value(QLatin1String("refresh_token")) != session.value(QLatin1String("refresh_token")));
    const Reply me = m_server->send("GET", "/auth/v1/user", {}, BackendFixture::token(signedIn));
    QCOMPARE(me.status, 200);
    // This reply comes from a later request under another session, so the metadata must have been
    // stored and not merely echoed at sign-up.
    QCOMPARE(me.object().value(QLatin1String("user_metadata")).toObject(), metadata);
    QVERIFY(!me.object().value(QLatin1String("last_sign_in_at")).toString().isEmpty());
}

void TestBackendAuth::refusals_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    const char* const signIn = "/auth/v1/token?grant_type=password";
    const char* const signUp = "/auth/v1/signup";
    struct Case {
        const char* name;
        const char* path;
        const char* email;
        const char* password;
        int status;
        // Expected twice: in the body's `code` and in the x-sb-error-code header.
        const char* code;
        // Left empty where the wording is not checked; refusals then skips the comparison.
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"wrong password", signIn, "known@test.local", "wrong-pass", 400, "invalid_credentials", "Invalid login credentials"},
        {"unknown address", signIn, "nobody@test.local", "secret-pass", 400, "invalid_credentials", "Invalid login credentials"},
        {"address taken", signUp, "KNOWN@test.local", "other-pass", 422, "user_already_exists", "User already registered"},
        {"weak password", signUp, "new@test.local", "12345", 422, "weak_password", "Password should be at least 6 characters."},
        {"not an address", signUp, "not-an-address", "secret-pass", 400, "validation_failed", ""},
    };
    // clang-format on
    for (const auto& c : cases)
        QTest::newRow(c.name) << QString::fromLatin1(c.path) << QString::fromLatin1(c.email)
                              << QString::fromLatin1(c.password) << c.status << QString::fromLatin1(c.code)
                              << QString::fromLatin1(c.message);
}

// Sends each row's address and password to its path and checks the status, the code in both places
// and, where given, the message.
void TestBackendAuth::refusals()
{
    QFETCH(QString, path);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, message);
    // Without this account "wrong password" would only be another unknown address, and "address
    // taken" would find nothing to clash with.
    m_server->signUp("known@test.local");
    const Reply reply
        = post(path.toStdString(), {{QLatin1String("email"), email}, {QLatin1String("password"), password}});
    QCOMPARE(reply.status, status);
    QCOMPARE(errorCode(reply), code);
    QCOMPARE(QString::fromStdString(reply.header("x-sb-error-code")), code);
    if (!message.isEmpty())
        QCOMPARE(reply.object().value(QLatin1String("message")).toString(), message);
    // This refusal alone carries a list of reasons. The row's password fails on length, so that is
    // the one entry expected.
    if (code == QLatin1String("weak_password"))
        QCOMPARE(
            reply.object().value(QLatin1String("weak_password")).toObject().value(QLatin1String("reasons")).toArray(),
            QJsonArray {QLatin1String("length")});
}

// Covers clients that send no version header: the number moves into `code`, the string into
// `error_code` and the text into `msg`.
void TestBackendAuth::legacyErrorShapeWithoutVersionHeader()
{
    // Calls send directly because post would add the version header.
    const Reply reply = m_server->send(
        "POST", "/auth/v1/token?grant_type=password", R"({"email":"nobody@test.local","password":"x"})");
    QCOMPARE(reply.status, 400);
    // toInt() gives 0 for a string, so this fails if the newer shape is returned by mistake.
    QCOMPARE(reply.object().value(QLatin1String("code")).toInt(), 400);
    QCOMPARE(reply.object().value(QLatin1String("error_code")).toString(), QStringLiteral("invalid_credentials"));
    QCOMPARE(reply.object().value(QLatin1String("msg")).toString(), QStringLiteral("Invalid login credentials"));
}

// Rotates first into second, then replays first. The interval is handed over when a fixture is
// built, so the server from init is replaced; the new one is constructed before the old one is
// destroyed, and both exist for a moment.
void TestBackendAuth::refreshRotatesAndReuseEndsTheSession()
{
    // Past the reuse interval (here none at all), a used token coming back is a copy.
    m_server = std::make_unique<BackendFixture>([](Settings& settings) { settings.refreshTokenReuseInterval = 0; });
    const QJsonObject first = m_server->signUp("rotate@test.local");
    const QJsonValue oldToken = first.value(QLatin1String("refresh_token"));
    const std::string refreshPath = "/auth/v1/token?grant_type=refresh_token";
    Reply reply = post(refreshPath, {{QLatin1String("refresh_token"), oldToken}});
    QCOMPARE(reply.status, 200);
    const QJsonObject second = reply.object();
    QVERIFY(second.value(QLatin1String("refresh_token")) != oldToken);
    // Rotation replaces the tokens but stays within one session, so the session id must not
    // change.
    QCOMPARE(claimsOf(second).value(QLatin1String("session_id")), claimsOf(first).value(QLatin1String("session_id")));
    QCOMPARE(m_server->send("GET", "/auth/v1/user", {}, BackendFixture::token(second)).status, 200);

    // The replay has to come before second is used for a refresh: it is what ends the session, and
    // the check after it depends on that.
    reply = post(refreshPath, {{QLatin1String("refresh_token"), oldToken}});
    QCOMPARE(reply.status, 400);
    QCOMPARE(errorCode(reply), QStringLiteral("refresh_token_already_used"));
    // A copied token coming back ends the session: the newer token fails too.
    reply = post(refreshPath, {{QLatin1String("refresh_token"), second.value(QLatin1String("refresh_token"))}});
    QCOMPARE(errorCode(reply), QStringLiteral("refresh_token_not_found"));

    // A token that was never issued gets the same code as one whose session has ended.
    reply = post(refreshPath, {{QLatin1String("refresh_token"), QLatin1String("made-up")}});
    QCOMPARE(errorCode(reply), QStringLiteral("refresh_token_not_found"));
}

// Uses the fixture's default reuse interval, in which sending a used token again counts as a
// retry, for instance after a lost reply. The refreshes follow each other at once so that they all
// fall inside it.
void TestBackendAuth::refreshRetryWithinTheReuseInterval()
{
    const QJsonObject first = m_server->signUp("retry@test.local");
    const std::string refreshPath = "/auth/v1/token?grant_type=refresh_token";
    const auto refresh = [&](const QJsonValue& token) {
        return post(refreshPath, {{QLatin1String("refresh_token"), token}});
    };
    const Reply second = refresh(first.value(QLatin1String("refresh_token")));
    // The same token again must succeed and hand out the successor already made. A second
    // successor would split the session into two chains.
    const Reply retried = refresh(first.value(QLatin1String("refresh_token")));
    QCOMPARE(retried.status, 200);
    QCOMPARE(
        retried.object().value(QLatin1String("refresh_token")), second.object().value(QLatin1String("refresh_token")));
    QCOMPARE(m_server->send("GET", "/auth/v1/user", {}, BackendFixture::token(retried.object())).status, 200);
    // Rotated again meanwhile: the oldest token leads to the live one, and the session lives on.
    const Reply third = refresh(second.object().value(QLatin1String("refresh_token")));
    QCOMPARE(third.status, 200);
    // By now first has led to second and second to third, so first is two rotations old. The
    // server has to follow the chain to its end and return third's token, not second's.
    const Reply late = refresh(first.value(QLatin1String("refresh_token")));
    QCOMPARE(late.object().value(QLatin1String("refresh_token")), third.object().value(QLatin1String("refresh_token")));
    // The late retry must leave the live token usable for the next ordinary refresh.
    QCOMPARE(refresh(third.object().value(QLatin1String("refresh_token"))).status, 200);
}

// Opens two sessions for one account, signs out of the first and checks that its access token and
// its refresh token both stop working.
void TestBackendAuth::signOutEndsTheSession()
{
    const QJsonObject here = m_server->signUp("leave@test.local");
    const QJsonObject there = m_server->signIn("leave@test.local");
    QCOMPARE(m_server->send("POST", "/auth/v1/logout?scope=local", {}, BackendFixture::token(here)).status, 204);
    const Reply after = m_server->send("GET", "/auth/v1/user", {}, BackendFixture::token(here), versioned);
    // The token has most of its hour left and a good signature, so a refusal here means the server
    // also looks up the session and does not rely on the token alone.
    QCOMPARE(after.status, 403);
    QCOMPARE(errorCode(after), QStringLiteral("session_not_found"));
    QCOMPARE(post("/auth/v1/token?grant_type=refresh_token",
                 {{QLatin1String("refresh_token"), here.value(QLatin1String("refresh_token"))}})
                 .status,
        400);
    // Local sign-out leaves the other device signed in.
    QCOMPARE(m_server->send("GET", "/auth/v1/user", {}, BackendFixture::token(there)).status, 200);
}

// Two servers on one store, each with a data folder of its own holding the same keys: a session signed out on one
// stops working on the other within a moment. Before, the other server remembered the session alive for as long as
// it ran.
void TestBackendAuth::aSessionEndedOnOneServerEndsOnTheOther()
{
    // QSKIP returns from the function, so no second server is started when the store cannot be
    // shared.
    if (!m_server->storeIsShared())
        QSKIP("two servers share a store only on PostgreSQL");
    const auto other = BackendFixture::secondServerOn(*m_server);
    const QJsonObject session = m_server->signUp("two@test.local");
    // Sends a new request on each call. QTRY_COMPARE_WITH_TIMEOUT evaluates its expression
    // repeatedly, so a status stored once would never change.
    const auto there = [&] { return other->send("GET", "/auth/v1/user", {}, BackendFixture::token(session)).status; };
    // This request has to come before the sign-out: it makes the other server accept the session
    // first, so that the test covers a server that has already seen it alive.
    QCOMPARE(there(), 200);
    QCOMPARE(m_server->send("POST", "/auth/v1/logout?scope=local", {}, BackendFixture::token(session)).status, 204);
    // Sign-out need not reach the other server at once. The request is repeated until it gives
    // 403, and the test fails if that takes longer than 3000 ms.
    QTRY_COMPARE_WITH_TIMEOUT(there(), 403, 3000);
}

// Walks through the ways a request can fail before it reaches any data: no token, an unreadable
// one, an expired one, and a missing or foreign API key.
void TestBackendAuth::bearerChecks()
{
    const QJsonObject session = m_server->signUp("bearer@test.local");
    // No token at all gives 401, while an unreadable one just below gives 403, so a client can
    // tell the two apart.
    Reply reply = m_server->send("GET", "/auth/v1/user", {}, {}, versioned);
    QCOMPARE(reply.status, 401);
    QCOMPARE(errorCode(reply), QStringLiteral("no_authorization"));
    reply = m_server->send("GET", "/auth/v1/user", {}, "garbage", versioned);
    QCOMPARE(reply.status, 403);
    QCOMPARE(errorCode(reply), QStringLiteral("bad_jwt"));

    // An expired access token: refused by auth (bad_jwt) and by REST (PGRST303, 401).
    QJsonObject claims = claimsOf(session);
    // Only the expiry changes, to ten seconds ago. The session id and the other claims stay real,
    // so nothing else can cause the refusal.
    claims.insert(QLatin1String("exp"), double(unixNow() - 10));
    // Signed with the server's own secret, so that the signature passes and the expiry check is
    // reached.
    const std::string expired = signJwt(claims, m_server->backend().keys().secret());
    QCOMPARE(errorCode(m_server->send("GET", "/auth/v1/user", {}, expired, versioned)), QStringLiteral("bad_jwt"));
    reply = m_server->send("GET", "/rest/v1/school", {}, expired);
    QCOMPARE(reply.status, 401);
    QCOMPARE(errorCode(reply), QStringLiteral("PGRST303"));
    QVERIFY(!reply.header("WWW-Authenticate").empty());

    // Without the public key nothing is served; a key signed elsewhere is refused.
    reply = m_server->send("GET", "/rest/v1/school", {}, {}, {{"apikey", ""}});
    QCOMPARE(reply.status, 401);
    QCOMPARE(reply.object().value(QLatin1String("message")).toString(), QStringLiteral("No API key found in request"));
    // The claim is well formed; only the signing secret differs from the server's.
    const std::string foreign = signJwt({{QLatin1String("role"), QLatin1String("anon")}}, "another secret entirely");
    reply = m_server->send("GET", "/rest/v1/school", {}, {}, {{"apikey", foreign}});
    QCOMPARE(reply.object().value(QLatin1String("message")).toString(), QStringLiteral("Invalid API key"));
}

// Changes password and metadata in one request, then shows that the old password no longer signs
// in.
void TestBackendAuth::updateUser()
{
    const QJsonObject session
        = m_server->signUp("change@test.local", "first-pass", {{QLatin1String("full_name"), QLatin1String("Old")}});
    const std::string token = BackendFixture::token(session);
    // Sending the current password again is refused, so a reply of 200 means that the password
    // really changed.
    Reply reply = m_server->send("PUT", "/auth/v1/user", R"({"password":"first-pass"})", token, versioned);
    QCOMPARE(reply.status, 422);
    QCOMPARE(errorCode(reply), QStringLiteral("same_password"));
    reply = m_server->send(
        "PUT", "/auth/v1/user", R"({"password":"second-pass","data":{"full_name":"New","x":1}})", token, versioned);
    QCOMPARE(reply.status, 200);
    QCOMPARE(
        reply.object().value(QLatin1String("user_metadata")).toObject().value(QLatin1String("full_name")).toString(),
        QStringLiteral("New"));
    m_server->signIn("change@test.local", "second-pass");
    // Signing in with the new password is not enough, since the old one might still work beside
    // it.
    QCOMPARE(post("/auth/v1/token?grant_type=password",
                 {{QLatin1String("email"), QLatin1String("change@test.local")},
                     {QLatin1String("password"), QLatin1String("first-pass")}})
                 .status,
        400);
}

// Follows one factor through its life: enrolled, refused with a wrong code, verified, protected
// against aal1 sessions and removed. Each step needs the state left by the one before, so the
// order matters.
void TestBackendAuth::totpEnrolVerifyUnenrol()
{
    const QJsonObject session = m_server->signUp("mfa@test.local");
    const std::string aal1 = BackendFixture::token(session);
    const QJsonObject factor = enrol(aal1, QStringLiteral("Authenticator"));
    const QString factorId = factor.value(QLatin1String("id")).toString();
    const QJsonObject setup = factor.value(QLatin1String("totp")).toObject();
    QVERIFY(setup.value(QLatin1String("uri")).toString().startsWith(QLatin1String("otpauth://totp/")));
    QVERIFY(setup.value(QLatin1String("qr_code")).toString().startsWith(QLatin1String("<svg")));
    // The secret is sent as base32 text, while totp() works on the raw bytes. value() throws if
    // the text does not decode.
    const std::string secret = base32Decode(setup.value(QLatin1String("secret")).toString().toStdString()).value();
    QCOMPARE(secret.size(), std::size_t(20));

    // The name clash counts the unverified factor while it lives.
    QCOMPARE(errorCode(m_server->send("POST", "/auth/v1/factors",
                 R"({"factor_type":"totp","friendly_name":"Authenticator"})", aal1, versioned)),
        QStringLiteral("mfa_factor_name_conflict"));
    // A code for 300 seconds ahead is ten 30-second steps away, well beyond the one step of drift
    // that is accepted. The factor survives the failed attempt, since the next call verifies it.
    const Reply wrong = verifyFactor(aal1, factorId, totp(secret, unixNow() + 300));
    QCOMPARE(wrong.status, 422);
    QCOMPARE(errorCode(wrong), QStringLiteral("mfa_verification_failed"));

    const Reply verified = verifyFactor(aal1, factorId, totp(secret, unixNow()));
    QCOMPARE(verified.status, 200);
    // Verifying answers with a whole new session. Its tokens carry the higher level, while the
    // aal1 token from sign-up keeps the claims it was issued with.
    const QJsonObject aal2Session = verified.object();
    const QJsonObject claims = claimsOf(aal2Session);
    QCOMPARE(claims.value(QLatin1String("aal")).toString(), QStringLiteral("aal2"));
    QCOMPARE(claims.value(QLatin1String("amr")).toArray().first().toObject().value(QLatin1String("method")).toString(),
        QStringLiteral("totp"));
    const QJsonArray factors
        = aal2Session.value(QLatin1String("user")).toObject().value(QLatin1String("factors")).toArray();
    QCOMPARE(factors.size(), 1);
    QCOMPARE(factors.first().toObject().value(QLatin1String("status")).toString(), QStringLiteral("verified"));
    const std::string aal2 = BackendFixture::token(aal2Session);

    // A verified factor: a new factor needs aal2, and its name still clashes.
    QCOMPARE(errorCode(m_server->send("POST", "/auth/v1/factors", R"({"factor_type":"totp","friendly_name":"Phone"})",
                 BackendFixture::token(m_server->signIn("mfa@test.local")), versioned)),
        QStringLiteral("insufficient_aal"));
    // The aal2 token takes the session level out of the question, so the 422 can only come from
    // the repeated name.
    enrol(aal2, QStringLiteral("Authenticator"), 422);

    // Turning it off needs aal2 too; afterwards the session is aal1 again.
    const std::string factorPath = "/auth/v1/factors/" + factorId.toStdString();
    // A fresh password sign-in still works on an account with a verified factor, but it yields
    // aal1, which is too low to remove the factor.
    const Reply fromAal1 = m_server->send(
        "DELETE", factorPath, {}, BackendFixture::token(m_server->signIn("mfa@test.local")), versioned);
    QCOMPARE(fromAal1.status, 422);
    QCOMPARE(errorCode(fromAal1), QStringLiteral("insufficient_aal"));
    const Reply removed = m_server->send("DELETE", factorPath, {}, aal2, versioned);
    QCOMPARE(removed.status, 200);
    QCOMPARE(removed.object().value(QLatin1String("id")).toString(), factorId);
    // Claims in an issued token cannot change, so the lower level only shows in the token that a
    // refresh brings.
    const Reply refreshed = post("/auth/v1/token?grant_type=refresh_token",
        {{QLatin1String("refresh_token"), aal2Session.value(QLatin1String("refresh_token"))}});
    QCOMPARE(claimsOf(refreshed.object()).value(QLatin1String("aal")).toString(), QStringLiteral("aal1"));
    // With no factor left the key is absent, not an empty array.
    QVERIFY(!refreshed.object().value(QLatin1String("user")).toObject().contains(QLatin1String("factors")));
}

// Verifying a factor on one device must stop a session opened earlier on another device from
// renewing itself with the password alone.
void TestBackendAuth::totpOtherDevicesMustStepUp()
{
    const QJsonObject here = m_server->signUp("devices@test.local");
    // Has to be opened before the factor is verified, since the test is about sessions older than
    // the factor.
    const QJsonObject there = m_server->signIn("devices@test.local");
    const QJsonObject factor = enrol(BackendFixture::token(here), QStringLiteral("Authenticator"));
    const std::string secret = base32Decode(
        factor.value(QLatin1String("totp")).toObject().value(QLatin1String("secret")).toString().toStdString())
                                   .value();
    QCOMPARE(
        verifyFactor(BackendFixture::token(here), factor.value(QLatin1String("id")).toString(), totp(secret, unixNow()))
            .status,
        200);
    const Reply stale = post("/auth/v1/token?grant_type=refresh_token",
        {{QLatin1String("refresh_token"), there.value(QLatin1String("refresh_token"))}});
    QCOMPARE(stale.status, 400);
}

// Opens the challenge and answers it by hand, because verifyFactor leaves no gap between the two
// steps in which to age the challenge.
void TestBackendAuth::totpExpiredChallenge()
{
    const QJsonObject session = m_server->signUp("late@test.local");
    const std::string token = BackendFixture::token(session);
    const QJsonObject factor = enrol(token, QStringLiteral("Authenticator"));
    const std::string base = "/auth/v1/factors/" + factor.value(QLatin1String("id")).toString().toStdString();
    const QString challengeId = post(base + "/challenge", {}, token).object().value(QLatin1String("id")).toString();
    // Moves the creation time back 301 seconds instead of waiting. There is no WHERE clause, so it
    // touches every challenge, which here is just the one opened above.
    m_server->sql("UPDATE auth_challenge SET created_unix = created_unix - 301");
    const std::string secret = base32Decode(
        factor.value(QLatin1String("totp")).toObject().value(QLatin1String("secret")).toString().toStdString())
                                   .value();
    // The code is correct for the present moment, which leaves the age of the challenge as the
    // only ground for refusal.
    const Reply reply = post(base + "/verify",
        {{QLatin1String("challenge_id"), challengeId},
            {QLatin1String("code"), QString::fromStdString(totp(secret, unixNow()))}},
        token);
    QCOMPARE(reply.status, 422);
    QCOMPARE(errorCode(reply), QStringLiteral("mfa_challenge_expired"));
}

// Runs without a GUI application object, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestBackendAuth)
#include "test_backend_auth.moc"
