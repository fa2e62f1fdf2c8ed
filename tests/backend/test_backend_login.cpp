// The product service's calls around signing in: resolving a code or phone to the account's e-mail, reset
// codes issued by a school and redeemed without a token, and the limits that keep codes from being guessed.
#include "support/backend_fixture.h"

#include "db/database.h"
#include "server.h"
#include "service/rate_limiter.h"
#include "settings.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;

namespace {

// Exercises the calls a person makes without being signed in, resolve-login and reset-complete,
// and the signed-in reset-request that issues the codes. init() starts a new server and seeds it
// before each case, data rows included, so codes, passwords and call counts do not carry over.
// Most tests post JSON through the small helpers and compare the status with the short "error"
// word in the reply. The limits are raised for the shared server; openCallsAreLimited starts its
// own with tight ones, and limiterWindowSlides calls the limiter directly with made-up times.
QString errorOf(const Reply& reply)
{
    return reply.object().value(QLatin1String("error")).toString();
}

// The body of reset-complete. The limit test sends it to resolve-login as well, so that one helper
// can serve both calls.
QJsonObject resetBody(const QString& identifier, const QString& code, const QString& password)
{
    return {{QLatin1String("identifier"), identifier}, {QLatin1String("code"), code},
        {QLatin1String("password"), password}};
}

// Generous limits, so that only the test of the limits meets them.
void roomyLimits(Settings& settings)
{
    // Counted per calling address, and a test sends its calls from one place, so this is the limit
    // a longer test would meet first.
    settings.openRatePerAddress = 1000;
    settings.openRatePerIdentifier = 100;
}

} // namespace

class TestBackendLogin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_server.reset(); }

    void resolveLogin_data();
    void resolveLogin();
    void resetWithACodeFromTheSchool();
    void resetRefusals_data();
    void resetRefusals();
    void fiveWrongTriesEndTheCode();
    void resetRequestRefusals_data();
    void resetRequestRefusals();
    void openCallsAreLimited();
    void limiterWindowSlides();

private:
    Reply post(const std::string& path, const QJsonObject& body, const std::string& token = {})
    {
        return m_server->send("POST", path, text(body), token);
    }
    Reply resolve(const QString& identifier)
    {
        return post("/auth/resolve-login", {{QLatin1String("identifier"), identifier}});
    }
    // A reset code for the teacher, issued by the principal.
    QString issueTeacherCode();

    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_tokens; // principal, it, teacher, pupil, parent
};

void TestBackendLogin::init()
{
    // The limits have to be handed over here, as the server is built with its settings.
    m_server = std::make_unique<BackendFixture>(&roomyLimits);
    std::string sql = "INSERT INTO school (id, name, school_code, verification_status) VALUES "
                      "('SA', 'School A', 'K7QDMX', 'verified'), ('SB', 'School B', 'BBBBBB', 'verified');";
    // Signing up happens again for each case, so tokens from an earlier case are worthless; the
    // map entries are overwritten along with them.
    for (const char* actor : {"principal", "it", "teacher", "pupil", "parent", "twin", "operator", "bursar"}) {
        const QJsonObject session = m_server->signUp(std::string(actor) + "@test.local");
        m_tokens[actor] = BackendFixture::token(session);
        // The pupil becomes a student row with a student code and gets no person, so there is no
        // "p-pupil" to refer to; resets for the pupil go by "s-pupil".
        if (std::string(actor) != "pupil")
            sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(actor) + "', '"
                + BackendFixture::uid(session) + "', '" + actor + "');";
        else
            sql += "INSERT INTO student (id, school_id, auth_user_id, first_name, student_code) VALUES ('s-pupil', "
                   "'SA', '"
                + BackendFixture::uid(session) + "', 'Ada', 'S2500012');";
    }
    // Sets up the awkward cases: p-nobody has a role and a staff code but no account, the teacher
    // and p-twin share a phone, p-twin is also principal of SB, and p-operator is both a teacher
    // and a platform admin. The staff code STF-001 belongs to p-it, while K7QDMX-STF-001 is the
    // principal's.
    m_server->sql(sql
        + "INSERT INTO person (id, full_name, phone) VALUES ('p-nobody', 'No Account', '+237 699 99 99 99');"
          "UPDATE person SET phone = '+237 650 11 22 33' WHERE id = 'p-parent';"
          "UPDATE person SET phone = '+237 677 00 00 01' WHERE id IN ('p-teacher', 'p-twin');"
          "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
          " ('r1', 'SA', 'p-principal', 'principal', 1), ('r2', 'SA', 'p-it', 'school_it', 1),"
          " ('r3', 'SA', 'p-teacher', 'teacher', 1), ('r4', 'SA', 'p-nobody', 'teacher', 1),"
          " ('r5', 'SA', 'p-twin', 'teacher', 1), ('r6', 'SB', 'p-twin', 'principal', 1),"
          " ('r7', 'SA', 'p-operator', 'teacher', 1), ('r8', 'SA', 'p-bursar', 'accountant', 1);"
          "INSERT INTO platform_user (person_id, role) VALUES ('p-operator', 'platform_admin');"
          "INSERT INTO staff_employment (id, school_id, person_id, staff_code) VALUES"
          " ('e1', 'SA', 'p-principal', 'K7QDMX-STF-001'), ('e2', 'SA', 'p-teacher', 'K7QDMX-STF-002'),"
          " ('e3', 'SA', 'p-nobody', 'K7QDMX-STF-003'), ('e4', 'SA', 'p-it', 'STF-001');");
}

void TestBackendLogin::resolveLogin_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("email"); // empty: 404

    QTest::newRow("staff code") << "K7QDMX-STF-002"
                                << "teacher@test.local";
    // The principal's code K7QDMX-STF-001 ends in the same characters, so the short code must be
    // matched as a whole and not as an ending.
    QTest::newRow("short staff code") << "STF-001"
                                      << "it@test.local";
    // Blanks around the code and the case of its letters do not count.
    QTest::newRow("code in lower case with blanks") << "  k7qdmx-stf-001 "
                                                    << "principal@test.local";
    QTest::newRow("student code") << "S2500012"
                                  << "pupil@test.local";
    QTest::newRow("phone as stored") << "+237 650 11 22 33"
                                     << "parent@test.local";
    // The stored number is +237 650 11 22 33; the match has to bridge both the blanks and the
    // country code that was left out.
    QTest::newRow("phone without country code") << "650112233"
                                                << "parent@test.local";
    QTest::newRow("e-mail address") << "Parent@Test.Local"
                                    << "parent@test.local";
    QTest::newRow("unknown code") << "K7QDMX-STF-999"
                                  << "";
    QTest::newRow("record without an account") << "K7QDMX-STF-003"
                                               << "";
    // Without blanks this is the number stored for p-nobody, so the phone is found but leads to no
    // account.
    QTest::newRow("phone of a record without an account") << "+237699999999"
                                                          << "";
    // The teacher and p-twin both have this number. An ambiguous phone is answered like an unknown
    // one instead of picking either account.
    QTest::newRow("phone shared by two accounts") << "+237677000001"
                                                  << "";
    // These five digits do occur inside the parent's number, 650112233, so matching any part of a
    // number would wrongly find it.
    QTest::newRow("too few digits to be a phone") << "11223"
                                                  << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestBackendLogin::resolveLogin()
{
    QFETCH(QString, identifier);
    QFETCH(QString, email);
    const Reply reply = resolve(identifier);
    if (email.isEmpty()) {
        // Every miss reads the same: nothing tells a wrong code from a code without an account.
        QCOMPARE(reply.status, 404);
        // The raw text is compared, not just the error word, so that an added field or hint would
        // fail the test.
        QCOMPARE(reply.body, std::string(R"({"error":"not_found"})"));
        return;
    }
    QCOMPARE(reply.status, 200);
    // Compares the whole object: the reply holds the address and nothing else about the account.
    QCOMPARE(reply.object(), (QJsonObject {{QLatin1String("email"), email}}));
}

QString TestBackendLogin::issueTeacherCode()
{
    const Reply issued = post("/auth/reset-request",
        {{QLatin1String("school_id"), QLatin1String("SA")}, {QLatin1String("person_id"), QLatin1String("p-teacher")}},
        m_tokens.at("principal"));
    // The checking macros of Qt Test return without a value, which a function returning a QString
    // cannot do, so a failure here ends the program.
    if (issued.status != 200)
        qFatal("reset-request failed: %s", issued.body.c_str());
    return issued.object().value(QLatin1String("code")).toString();
}

void TestBackendLogin::resetWithACodeFromTheSchool()
{
    // Issued by the IT officer, who may do this for a pupil although the principal's and the
    // bursar's accounts are refused to them further down.
    const Reply issued = post("/auth/reset-request",
        {{QLatin1String("school_id"), QLatin1String("SA")}, {QLatin1String("student_id"), QLatin1String("s-pupil")}},
        m_tokens.at("it"));
    QCOMPARE(issued.status, 200);
    const QString code = issued.object().value(QLatin1String("code")).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$")).match(code).hasMatch(),
        qPrintable(code));
    const QDateTime expires
        = QDateTime::fromString(issued.object().value(QLatin1String("expires_at")).toString(), Qt::ISODateWithMs);
    // Checks that the code lasts longer than an hour, without fixing its exact lifetime.
    QVERIFY(expires > QDateTime::currentDateTimeUtc().addSecs(3600));

    // Typed in lower case with a blank instead of the dash, by the pupil's code.
    const QString typed = code.toLower().replace(QLatin1Char('-'), QLatin1Char(' '));
    // No token is passed, since the person resetting a password cannot sign in yet; the login and
    // the code stand in for it.
    const Reply done
        = post("/auth/reset-complete", resetBody(QStringLiteral("S2500012"), typed, QStringLiteral("new secret 1")));
    QCOMPARE(done.status, 200);
    QCOMPARE(done.object(), (QJsonObject {{QLatin1String("email"), QLatin1String("pupil@test.local")}}));
    m_server->signIn("pupil@test.local", "new secret 1");
    // The sessions of the old password are gone, and the code is used up.
    QCOMPARE(m_server->send("GET", "/auth/v1/user", {}, m_tokens.at("pupil")).status, 403);
    // Uses the code exactly as it was issued, so the refusal comes from its having been used and
    // not from the spelling.
    QCOMPARE(errorOf(post("/auth/reset-complete",
                 resetBody(QStringLiteral("S2500012"), code, QStringLiteral("another secret")))),
        QStringLiteral("invalid_code"));
}

void TestBackendLogin::resetRefusals_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("code"); // "*": the issued code
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("expired");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    QTest::newRow("wrong code") << "K7QDMX-STF-002"
                                << "AAAA-AAAA"
                                << "new secret" << false << 400 << "invalid_code";
    // The code is issued for p-teacher, but K7QDMX-STF-001 is the principal's login: a valid code
    // is bound to the account it was made for.
    QTest::newRow("code of another login") << "K7QDMX-STF-001"
                                           << "*"
                                           << "new secret" << false << 400 << "invalid_code";
    // Answers just like a wrong code, so the call does not give away whether a login exists.
    QTest::newRow("unknown login") << "K7QDMX-STF-999"
                                   << "*"
                                   << "new secret" << false << 400 << "invalid_code";
    QTest::newRow("expired code") << "K7QDMX-STF-002"
                                  << "*"
                                  << "new secret" << true << 410 << "code_expired";
    // Seven characters with a valid code and login, so the length is the one thing left to refuse.
    QTest::newRow("short password") << "K7QDMX-STF-002"
                                    << "*"
                                    << "1234567" << false << 400 << "password_too_short";
}

void TestBackendLogin::resetRefusals()
{
    QFETCH(QString, identifier);
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(bool, expired);
    QFETCH(int, status);
    QFETCH(QString, error);
    // Issued in each case, even where the row brings its own code, so that "wrong code" is tried
    // while a valid one is waiting.
    const QString issued = issueTeacherCode();
    // One second after the start of 1970, which is past for any clock the test runs under.
    if (expired)
        m_server->sql("UPDATE password_reset_code SET expires_unix = 1");
    const Reply reply
        = post("/auth/reset-complete", resetBody(identifier, code == QLatin1String("*") ? issued : code, password));
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.object(), (QJsonObject {{QLatin1String("error"), error}}));
    m_server->signIn("teacher@test.local"); // the password did not change
}

void TestBackendLogin::fiveWrongTriesEndTheCode()
{
    const QString code = issueTeacherCode();
    // Z is among the characters codes are made of, so this attempt is well formed and wrong in
    // value alone.
    const QJsonObject wrong
        = resetBody(QStringLiteral("K7QDMX-STF-002"), QStringLiteral("ZZZZ-ZZZZ"), QStringLiteral("new secret"));
    // The fifth attempt still answers invalid_code; that the code is spent shows at the next call.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(errorOf(post("/auth/reset-complete", wrong)), QStringLiteral("invalid_code"));
    // Sends the right code, so the 410 can be due to nothing but the five attempts before it.
    const Reply sixth
        = post("/auth/reset-complete", resetBody(QStringLiteral("K7QDMX-STF-002"), code, QStringLiteral("new secret")));
    QCOMPARE(sixth.status, 410);
    QCOMPARE(errorOf(sixth), QStringLiteral("code_expired"));
    // A new code from the school starts afresh.
    const Reply fresh = post("/auth/reset-complete",
        resetBody(QStringLiteral("K7QDMX-STF-002"), issueTeacherCode(), QStringLiteral("new secret")));
    QCOMPARE(fresh.status, 200);
}

void TestBackendLogin::resetRequestRefusals_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    QTest::newRow("a teacher may not") << "teacher"
                                       << R"({"school_id":"SA","person_id":"p-it"})" << 403 << "forbidden";
    // The parent has an account and a phone, but no role or employment in SA that would put them
    // under its principal.
    QTest::newRow("not one of the school's people")
        << "principal"
        << R"({"school_id":"SA","person_id":"p-parent"})" << 403 << "forbidden";
    // The caller is principal of SA and has no role in SB, so the school named in the body is held
    // against the caller's own roles.
    QTest::newRow("another school") << "principal"
                                    << R"({"school_id":"SB","person_id":"p-teacher"})" << 403 << "forbidden";
    // p-nobody does belong to SA, so this is answered as a conflict (409) and not as forbidden.
    QTest::newRow("no account yet") << "principal"
                                    << R"({"school_id":"SA","person_id":"p-nobody"})" << 409 << "no_account";
    QTest::newRow("own password") << "principal"
                                  << R"({"school_id":"SA","person_id":"p-principal"})" << 409 << "self";
    QTest::newRow("IT cannot take over the principal")
        << "it"
        << R"({"school_id":"SA","person_id":"p-principal"})" << 403 << "forbidden";
    QTest::newRow("IT cannot take over an account that sees pay")
        << "it"
        << R"({"school_id":"SA","person_id":"p-bursar"})" << 403 << "forbidden";
    // p-twin is a teacher in SA, which alone would allow the reset. The same account is principal
    // of SB, so a code for it would reach into another school.
    QTest::newRow("not the principal of another school")
        << "principal"
        << R"({"school_id":"SA","person_id":"p-twin"})" << 403 << "forbidden";
    // p-operator is a teacher of SA too; the platform_user row is what puts the account out of the
    // principal's reach.
    QTest::newRow("not a platform operator") << "principal"
                                             << R"({"school_id":"SA","person_id":"p-operator"})" << 403 << "forbidden";
    // Either id would be accepted by itself; together they leave open whose password is meant.
    QTest::newRow("person and pupil at once")
        << "principal"
        << R"({"school_id":"SA","person_id":"p-teacher","student_id":"s-pupil"})" << 400 << "bad_request";
    QTest::newRow("no token") << ""
                              << R"({"school_id":"SA","person_id":"p-teacher"})" << 401 << "not_signed_in";
}

void TestBackendLogin::resetRequestRefusals()
{
    QFETCH(QString, actor);
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(QString, error);
    // An empty actor stands for a call without a token; looking it up in the map would throw.
    const std::string token = actor.isEmpty() ? std::string() : m_tokens.at(actor.toStdString());
    const Reply reply = m_server->send("POST", "/auth/reset-request", body.toStdString(), token);
    QCOMPARE(reply.status, status);
    QCOMPARE(errorOf(reply), error);
}

void TestBackendLogin::openCallsAreLimited()
{
    // A server of its own, since the shared one has roomy limits. It needs no seeded people:
    // unknown logins give the plain 404 and 400 that mark a call as let through.
    BackendFixture limited([](Settings& settings) {
        settings.openRatePerAddress = 4;
        settings.openRatePerIdentifier = 2;
    });
    const auto call = [&](const char* path, const char* identifier) {
        return limited.send("POST", path,
            text(
                resetBody(QString::fromLatin1(identifier), QStringLiteral("AAAA-AAAA"), QStringLiteral("new secret"))));
    };
    // Per identifier: the same code in another spelling counts as the same.
    QCOMPARE(call("/auth/resolve-login", "STF-1").status, 404);
    QCOMPARE(call("/auth/resolve-login", " stf-1").status, 404);
    // The allowance per identifier is 2, and "STF-1" and " stf-1" have used it up.
    const Reply third = call("/auth/resolve-login", "STF-1");
    QCOMPARE(third.status, 429);
    QCOMPARE(third.body, std::string(R"({"error":"rate_limited"})"));
    QVERIFY(std::stoi(third.header("Retry-After")) >= 1);
    // Per address: other identifiers run out too, while the other open call keeps its own count.
    QCOMPARE(call("/auth/resolve-login", "STF-2").status, 404);
    // The fifth call from this address with an allowance of 4: two for STF-1, the refused third
    // and STF-2 came before. The refused call counts for the address, otherwise this one would
    // still pass.
    QCOMPARE(call("/auth/resolve-login", "STF-3").status, 429);
    // STF-1 is used up for resolve-login, yet passes here twice before its own allowance of 2
    // ends.
    QCOMPARE(call("/auth/reset-complete", "STF-1").status, 400);
    QCOMPARE(call("/auth/reset-complete", "STF-1").status, 400);
    QCOMPARE(call("/auth/reset-complete", "STF-1").status, 429);
}

// The window slides by tenths of it: a call leaves the count with its tenth, so no window-long span holds more than
// the allowance. Each limiter keeps its own count of a key.
void TestBackendLogin::limiterWindowSlides()
{
    // Two calls in 60 seconds. The two limiters share a database and differ in name alone, so the
    // name is what keeps their counts apart.
    const RateLimiter limiter("test", 2, 60, "digest key");
    const RateLimiter other("other", 2, 60, "digest key");
    // Runs inside a database write because taking a place stores it. The result is 0 when the call
    // is let through, otherwise the seconds to wait.
    const auto acquire = [this](const RateLimiter& of, const std::string& key, std::int64_t at) {
        return m_server->backend().database().write(
            [&](Connection& connection) { return of.acquire(connection, key, at); });
    };
    // A tenth of the window is 6 seconds and this number is divisible by 6, so the waits below
    // come out exact.
    const std::int64_t start = 1'800'000'000; // the start of a tenth
    QCOMPARE(acquire(limiter, "a", start), 0);
    QCOMPARE(acquire(limiter, "a", start + 30), 0);
    QCOMPARE(acquire(limiter, "a", start + 31), 35); // the first call's tenth leaves the window in 35 s
    QCOMPARE(acquire(limiter, "b", start + 31), 0);
    QCOMPARE(acquire(other, "a", start + 31), 0);
    // The first call's tenth begins at start and leaves after 60 + 6 = 66 seconds, hence 66 - 65 =
    // 1.
    QCOMPARE(acquire(limiter, "a", start + 65), 1);
    // Let through although calls at 31 and 65 were refused in between: a refused call takes up no
    // place in this limiter.
    QCOMPARE(acquire(limiter, "a", start + 66), 0);
    // The calls at 30 and 66 now fill the window. The tenth beginning at 30 leaves at 30 + 66 =
    // 96, so the wait is 96 - 66 = 30.
    QCOMPARE(acquire(limiter, "a", start + 66), 30);
}

QTEST_GUILESS_MAIN(TestBackendLogin)
#include "test_backend_login.moc"
