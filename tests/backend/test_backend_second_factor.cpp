// The second step of a sign-in cannot be guessed or replayed: wrong codes are limited per challenge and per factor,
// with waits that grow, a code verifies once, and with the password alone a two-step account keeps its password and
// its address.
#include "support/backend_fixture.h"

#include "crypto/encoding.h"
#include "crypto/jwt.h"
#include "crypto/totp.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;

namespace {

const httplib::Headers versioned {{"X-Supabase-Api-Version", "2024-01-01"}};

QString codeOf(const Reply& reply)
{
    return reply.object().value(QLatin1String("code")).toString();
}

// A code that is none of the three time steps around now.
std::string wrongCode(const std::string& secret)
{
    for (int n = 0;; ++n) {
        std::string code = std::to_string(100000 + n);
        bool near = false;
        for (int drift = -1; drift <= 1; ++drift)
            near |= totp(secret, unixNow() + drift * 30) == code;
        if (!near)
            return code;
    }
}

} // namespace

class TestBackendSecondFactor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_server.reset(); }

    void wrongCodesAreLimited_data();
    void wrongCodesAreLimited();
    void theWaitGrows();
    void aCodeVerifiesOnce();
    void passwordAloneChangesNothing_data();
    void passwordAloneChangesNothing();

private:
    std::string challenge();
    Reply verify(const std::string& challengeId, const std::string& code);

    std::unique_ptr<BackendFixture> m_server;
    std::string m_token;
    std::string m_factor;
    std::string m_secret;
};

void TestBackendSecondFactor::init()
{
    m_server = std::make_unique<BackendFixture>();
    m_token = BackendFixture::token(m_server->signUp("two@step.test"));
    const Reply enrolled
        = m_server->send("POST", "/auth/v1/factors", R"({"factor_type":"totp","friendly_name":"Phone"})", m_token);
    QCOMPARE(enrolled.status, 200);
    m_factor = enrolled.object().value(QLatin1String("id")).toString().toStdString();
    m_secret = base32Decode(enrolled.object()
                                .value(QLatin1String("totp"))
                                .toObject()
                                .value(QLatin1String("secret"))
                                .toString()
                                .toStdString())
                   .value();
}

std::string TestBackendSecondFactor::challenge()
{
    const Reply reply = m_server->send("POST", "/auth/v1/factors/" + m_factor + "/challenge", {}, m_token);
    return reply.object().value(QLatin1String("id")).toString().toStdString();
}

Reply TestBackendSecondFactor::verify(const std::string& challengeId, const std::string& code)
{
    return m_server->send("POST", "/auth/v1/factors/" + m_factor + "/verify",
        text(QJsonObject {{QLatin1String("challenge_id"), QString::fromStdString(challengeId)},
            {QLatin1String("code"), QString::fromStdString(code)}}),
        m_token, versioned);
}

// Wrong codes spread over challenges (a list of wrong codes per challenge), then the right code on a fresh
// challenge or on the last one.
void TestBackendSecondFactor::wrongCodesAreLimited_data()
{
    QTest::addColumn<QList<int>>("wrongPerChallenge");
    QTest::addColumn<bool>("onLastChallenge");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("two wrong, then right") << QList<int> {2} << true << 200 << "";
    QTest::newRow("three wrong spend the challenge") << QList<int> {3} << true << 404 << "mfa_factor_not_found";
    QTest::newRow("a spent challenge, then a fresh one") << QList<int> {3} << false << 200 << "";
    QTest::newRow("four wrong in a row, then right") << QList<int> {2, 2} << false << 200 << "";
    QTest::newRow("five wrong in a row rest the factor")
        << QList<int> {2, 2, 1} << false << 429 << "over_request_rate_limit";
}

void TestBackendSecondFactor::wrongCodesAreLimited()
{
    QFETCH(QList<int>, wrongPerChallenge);
    QFETCH(bool, onLastChallenge);
    QFETCH(int, status);
    QFETCH(QString, code);
    std::string last;
    for (const int wrong : wrongPerChallenge) {
        last = challenge();
        for (int i = 0; i < wrong; ++i) {
            const Reply reply = verify(last, wrongCode(m_secret));
            QCOMPARE(reply.status, 422);
            QCOMPARE(codeOf(reply), QStringLiteral("mfa_verification_failed"));
        }
    }
    const Reply right = verify(onLastChallenge ? last : challenge(), totp(m_secret, unixNow()));
    QCOMPARE(right.status, status);
    if (!code.isEmpty())
        QCOMPARE(codeOf(right), code);
}

// Each wrong code after the free ones doubles the rest; the right code afterwards starts the count afresh.
void TestBackendSecondFactor::theWaitGrows()
{
    const auto waitAfterWrongCode = [&] {
        const Reply reply = verify(challenge(), wrongCode(m_secret));
        [&] { QCOMPARE(reply.status, 422); }();
        const Reply resting = verify(challenge(), wrongCode(m_secret));
        [&] { QCOMPARE(resting.status, 429); }();
        const QString message = resting.object().value(QLatin1String("message")).toString();
        // The rest is over for the next round.
        m_server->sql("UPDATE auth_code_tries SET resting_until = 0");
        return message.section(QLatin1Char(' '), -2, -2).toInt();
    };
    for (int i = 0; i < 4; ++i)
        QCOMPARE(verify(challenge(), wrongCode(m_secret)).status, 422);
    const int first = waitAfterWrongCode();
    const int second = waitAfterWrongCode();
    const int third = waitAfterWrongCode();
    QVERIFY2(first > 0 && first <= 30, qPrintable(QString::number(first)));
    QVERIFY(second > first && second <= 2 * 30);
    QVERIFY(third > second && third <= 4 * 30);
    QCOMPARE(verify(challenge(), totp(m_secret, unixNow())).status, 200);
}

// A code that was accepted once is refused on any later challenge, even inside its own time step.
void TestBackendSecondFactor::aCodeVerifiesOnce()
{
    const std::string code = totp(m_secret, unixNow());
    QCOMPARE(verify(challenge(), code).status, 200);
    const Reply again = verify(challenge(), code);
    QCOMPARE(again.status, 422);
    QCOMPARE(codeOf(again), QStringLiteral("mfa_verification_failed"));
}

// A two-step account signed in with the password alone (aal1) changes neither its password nor its address; the
// same session after the second step does; an account without a factor does with its password alone.
void TestBackendSecondFactor::passwordAloneChangesNothing_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("verifiedFactor");
    QTest::addColumn<bool>("secondStep");
    QTest::addColumn<int>("status");
    const QString password = QStringLiteral(R"({"password":"another-secret"})");
    const QString email = QStringLiteral(R"({"email":"taken@evil.test"})");
    QTest::newRow("password, aal1") << password << true << false << 401;
    QTest::newRow("e-mail, aal1") << email << true << false << 401;
    QTest::newRow("password, aal2") << password << true << true << 200;
    QTest::newRow("e-mail, aal2") << email << true << true << 200;
    QTest::newRow("password, no factor") << password << false << false << 200;
}

void TestBackendSecondFactor::passwordAloneChangesNothing()
{
    QFETCH(QString, change);
    QFETCH(bool, verifiedFactor);
    QFETCH(bool, secondStep);
    QFETCH(int, status);
    if (verifiedFactor) {
        const Reply verified = verify(challenge(), totp(m_secret, unixNow()));
        QCOMPARE(verified.status, 200);
        if (!secondStep)
            m_token = BackendFixture::token(m_server->signIn("two@step.test"));
        else
            m_token = BackendFixture::token(verified.object());
    }
    const Reply reply = m_server->send("PUT", "/auth/v1/user", change.toStdString(), m_token, versioned);
    QCOMPARE(reply.status, status);
    if (status != 200) {
        QCOMPARE(codeOf(reply), QStringLiteral("insufficient_aal"));
        // The old password still signs in.
        QVERIFY(!BackendFixture::token(m_server->signIn("two@step.test")).empty());
    }
}

QTEST_GUILESS_MAIN(TestBackendSecondFactor)
#include "test_backend_second_factor.moc"
