// The smaller rules. Payslips are pay: the roles that see pay keep a school's payslips, a member of staff reads
// their own, and no other member of staff reads or writes one. A signed address lives a week at the most; an object
// name whose segment no file name can hold is a bad request, not a failure of the server; a refused upload makes no
// folder; an audit row names its caller and nobody else.
#include "support/backend_fixture.h"

#include "server.h"
#include "settings.h"

#include <QTest>

#include <filesystem>

using namespace quillora::backend;
using namespace quillora::backend::testing;

// Sends requests to one running backend with the tokens of three signed-up accounts, then checks
// status codes, stored rows and the storage folder. initTestCase builds the server and a single
// school that all the tests share, and nothing is reset between tests or data rows. Qt Test runs
// the slots in declaration order, so what one row or test writes is still there for the next.
// Tests that need a user's id sign in again, while m_tokens keeps the tokens from sign-up.
class TestBackendLowOnes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void payslipsFollowThePayRule_data();
    void payslipsFollowThePayRule();
    void signedAddressesLiveAWeekAtMost_data();
    void signedAddressesLiveAWeekAtMost();
    void aTooLongSegmentIsABadRequest();
    void aRefusedUploadMakesNoFolder();
    void auditRowsNameTheirCaller_data();
    void auditRowsNameTheirCaller();

private:
    std::unique_ptr<BackendFixture> m_server;
    // Keyed by the bare role name. Tests read it with at(), which throws for a role that
    // initTestCase did not sign up.
    std::map<QString, std::string> m_tokens;
};

void TestBackendLowOnes::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    std::string sql = "INSERT INTO school (id, name, school_code) VALUES ('S', 'School', 'K7QDMX');";
    // Each role yields one account, one person and one active role in school S, with ids built
    // from the role name, so the tests can write p-teacher or p-accountant by hand.
    for (const char* role : {"accountant", "teacher", "secretary"}) {
        const QJsonObject session = m_server->signUp(std::string(role) + "@school.test");
        m_tokens[QLatin1String(role)] = BackendFixture::token(session);
        sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(role) + "', '"
            + BackendFixture::uid(session) + "', '" + role + "');";
        sql += "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r-" + std::string(role)
            + "', 'S', 'p-" + role + "', '" + role + "', 1);";
    }
    // The payslips go last because they name the school and persons inserted earlier in the same
    // batch. Their ids are seen from the teacher's side: own is p-teacher's, colleague is
    // p-secretary's.
    m_server->sql(sql
        + "INSERT INTO payslip (id, school_id, person_id, net) VALUES ('own', 'S', 'p-teacher', 100), "
          "('colleague', 'S', 'p-secretary', 200);");
}

void TestBackendLowOnes::payslipsFollowThePayRule_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("readable"); // the payslips the actor reads
    QTest::addColumn<bool>("writes");
    QTest::newRow("a teacher reads their own only") << "teacher"
                                                    << "own" << false;
    QTest::newRow("a secretary reads their own only") << "secretary"
                                                      << "colleague" << false;
    // This row must stay last. The accountant's writes succeed, leaving own at 1e6 and one more
    // payslip for p-teacher, which would break the readable list and the expected 100 of the
    // teacher's row.
    QTest::newRow("the accountant keeps them all") << "accountant"
                                                   << "colleague,own" << true;
}

void TestBackendLowOnes::payslipsFollowThePayRule()
{
    QFETCH(QString, actor);
    QFETCH(QString, readable);
    QFETCH(bool, writes);
    const std::string token = m_tokens.at(actor);
    // Sorting by id makes the joined list predictable: colleague comes before own, as the
    // accountant's row expects. The read also comes before the insert below, which would otherwise
    // add an id of its own.
    const QJsonArray rows = m_server->send("GET", "/rest/v1/payslip?select=id&order=id", {}, token).array();
    QStringList ids;
    for (const auto& row : rows)
        ids << row.toObject().value(QLatin1String("id")).toString();
    QCOMPARE(ids.join(u','), readable);
    const Reply insert
        = m_server->send("POST", "/rest/v1/payslip", R"({"school_id":"S","person_id":"p-teacher","net":1e6})", token);
    QCOMPARE(insert.status == 201, writes);
    // The reply is not looked at. What counts is the stored net, read back with the accountant's
    // token because a secretary cannot see this payslip at all.
    m_server->send("PATCH", "/rest/v1/payslip?id=eq.own", R"({"net":1e6})", token);
    const QJsonArray own
        = m_server->send("GET", "/rest/v1/payslip?select=net&id=eq.own", {}, m_tokens.at(QStringLiteral("accountant")))
              .array();
    QCOMPARE(own.at(0).toObject().value(QLatin1String("net")).toDouble(), writes ? 1e6 : 100.0);
}

void TestBackendLowOnes::signedAddressesLiveAWeekAtMost_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("status");
    // 7 * 24 * 3600 is 604800 seconds, so this asks for 604801, the first value past the limit.
    QTest::newRow("a week and a second") << qint64(7 * 24 * 3600 + 1) << 400;
    // 1000000000000 does not fit in 32 bits, which is why the column is a qint64.
    QTest::newRow("31,700 years") << qint64(1000000000000) << 400;
}

void TestBackendLowOnes::signedAddressesLiveAWeekAtMost()
{
    QFETCH(qint64, seconds);
    QFETCH(int, status);
    const std::string token = m_tokens.at(QStringLiteral("teacher"));
    const QJsonObject session = m_server->signIn("teacher@school.test");
    const std::string path = "/storage/v1/object/avatars/" + BackendFixture::uid(session) + "/me.jpg";
    // The object has to exist first, so that the refusal below is about the lifetime and not about
    // a missing file. x-upsert lets the second data row upload the same path again and still get
    // 200.
    QCOMPARE(m_server->send("POST", path, "jpeg", token, {{"Content-Type", "image/jpeg"}, {"x-upsert", "true"}}).status,
        200);
    const std::string sign = "/storage/v1/object/sign/avatars/" + BackendFixture::uid(session) + "/me.jpg";
    QCOMPARE(
        m_server->send("POST", sign, text(QJsonObject {{QLatin1String("expiresIn"), seconds}}), token).status, status);
}

void TestBackendLowOnes::aTooLongSegmentIsABadRequest()
{
    const QJsonObject session = m_server->signIn("teacher@school.test");
    // The last segment is 300 letters plus .jpg, 304 characters, while common file systems stop at
    // 255 bytes. The folder is the caller's own, so ownership gives no reason to refuse.
    const std::string path
        = "/storage/v1/object/avatars/" + BackendFixture::uid(session) + "/" + std::string(300, 'a') + ".jpg";
    const Reply reply
        = m_server->send("POST", path, "jpeg", BackendFixture::token(session), {{"Content-Type", "image/jpeg"}});
    QCOMPARE(reply.status, 400);
}

// An anonymous caller cannot fill a user's avatar folder with folders of its own making.
void TestBackendLowOnes::aRefusedUploadMakesNoFolder()
{
    const std::string victim = BackendFixture::uid(m_server->signIn("teacher@school.test"));
    // The empty token makes the caller anonymous. The extra blocked segment is a folder that only
    // this upload could create.
    const Reply reply = m_server->send("POST", "/storage/v1/object/avatars/" + victim + "/blocked/avatar.jpg", "jpeg",
        {}, {{"Content-Type", "image/jpeg"}});
    QVERIFY(reply.status >= 400);
    // Looks at the disk itself, since the status alone would not show a folder left behind. Only
    // blocked is checked, because the user's own folder may exist from an earlier upload.
    QVERIFY(
        !std::filesystem::exists(m_server->backend().settings().dataDir / "storage" / "avatars" / victim / "blocked"));
}

void TestBackendLowOnes::auditRowsNameTheirCaller_data()
{
    QTest::addColumn<bool>("ownUid");
    QTest::addColumn<QString>("person");
    QTest::addColumn<int>("status");
    // Each row falsifies one field and keeps the other true: here the account is the accountant's
    // and the person is the teacher's own.
    QTest::newRow("another account as actor") << false << "p-teacher" << 403;
    QTest::newRow("another person as actor") << true << "p-accountant" << 403;
}

void TestBackendLowOnes::auditRowsNameTheirCaller()
{
    QFETCH(bool, ownUid);
    QFETCH(QString, person);
    QFETCH(int, status);
    const QJsonObject teacher = m_server->signIn("teacher@school.test");
    const QJsonObject accountant = m_server->signIn("accountant@school.test");
    // The row is always sent with the teacher's token, so ownUid decides whether actor_auth_uid
    // matches the caller.
    const QJsonObject row {{QLatin1String("school_id"), QLatin1String("S")},
        {QLatin1String("actor_auth_uid"), QString::fromStdString(BackendFixture::uid(ownUid ? teacher : accountant))},
        {QLatin1String("actor_person_id"), person}, {QLatin1String("action"), QLatin1String("delete")}};
    const Reply reply = m_server->send("POST", "/rest/v1/audit_log", text(row), BackendFixture::token(teacher));
    QCOMPARE(reply.status, status);
}

// Runs under a QCoreApplication, so no display is needed. The moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestBackendLowOnes)
#include "test_backend_low_ones.moc"
