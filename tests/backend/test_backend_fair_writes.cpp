// The SQLite store's single writer, shared among schools: one school's bulk write holds it for at most the write
// budget, is refused past it naming how many rows fit, and another school's small writes wait at most about one
// budget behind it, however many bulk writes queue. Before, a 20,000-row write held it for as long as it took (over
// a second), and another school's insert waited behind each one queued.
#include "support/backend_fixture.h"

#include "server.h"
#include "settings.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace quillora::backend;
using namespace quillora::backend::testing;

namespace {

constexpr int bigSchoolPupils = 20000;
constexpr int writeBudgetMs = 100;

std::string pupilsUpdate(const std::string& name)
{
    return R"({"last_name":")" + name + R"("})";
}

} // namespace

class TestBackendFairWrites : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aBulkWriteIsRefusedNamingTheRowsThatFit();
    void anotherSchoolsInsertWaitsAtMostAboutOneBudget_data();
    void anotherSchoolsInsertWaitsAtMostAboutOneBudget();
    void cleanupTestCase();

private:
    // The slowest of so many inserts of school B, one after the other.
    double slowestInsert(int inserts);

    std::unique_ptr<BackendFixture> m_server;
    std::string m_bulkToken;
    std::string m_otherToken;
    int m_next = 0;
};

void TestBackendFairWrites::initTestCase()
{
    m_server = std::make_unique<BackendFixture>([](Settings& settings) { settings.writeBudgetMs = writeBudgetMs; });
    if (m_server->storeIsShared())
        QSKIP("PostgreSQL runs writes side by side: no single writer to share");
    m_server->sql("INSERT INTO school (id, name) VALUES ('A', 'Big School'), ('B', 'Other School');"
                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "
        + std::to_string(bigSchoolPupils - 1)
        + ") INSERT INTO student (id, school_id, first_name, last_name, status) SELECT 'a' || i, 'A', 'Name' || i, "
          "'Pupil', 'enrolled' FROM n");
    for (const std::string school : {"A", "B"}) {
        const QJsonObject session = m_server->signUp("principal." + school + "@fair.test");
        m_server->sql("INSERT INTO person (id, auth_user_id, full_name) VALUES ('p" + school + "', '"
            + BackendFixture::uid(session)
            + "', 'Principal');INSERT INTO role_assignment (id, school_id, person_id, "
              "role, is_active) VALUES ('r"
            + school + "', '" + school + "', 'p" + school + "', 'principal', 1)");
        (school == "A" ? m_bulkToken : m_otherToken) = BackendFixture::token(session);
    }
}

void TestBackendFairWrites::cleanupTestCase()
{
    m_server.reset();
}

// The whole school's update runs past the budget: refused with 57014, naming the rows changed in the time and
// the most that fit, and nothing of it kept. An update of that many rows then goes through.
void TestBackendFairWrites::aBulkWriteIsRefusedNamingTheRowsThatFit()
{
    const Reply refused = m_server->send("PATCH", "/rest/v1/student?school_id=eq.A", pupilsUpdate("Bulk"), m_bulkToken);
    QCOMPARE(refused.status, 400);
    const QJsonObject error = refused.object();
    QCOMPARE(error.value(QLatin1String("code")).toString(), QStringLiteral("57014"));
    QVERIFY2(error.value(QLatin1String("message")).toString().contains(QStringLiteral("100 ms")), refused.body.c_str());
    const Reply unchanged = m_server->send("GET", "/rest/v1/student?select=id&last_name=eq.Bulk", {}, m_bulkToken);
    QCOMPARE(unchanged.array().size(), 0);

    // Schools of as many pupils as the refusal names, led by the same principal, updated whole: the first goes
    // through, or (the machine busier than when the hint was made) is refused naming fewer, and a next one does.
    QJsonObject named = error;
    bool fitted = false;
    for (int attempt = 0; attempt < 5 && !fitted; ++attempt) {
        const QString hint = named.value(QLatin1String("hint")).toString();
        QVERIFY2(hint.startsWith(QStringLiteral("Send at most ")), text(named).c_str());
        const int fit = hint.section(QLatin1Char(' '), 3, 3).toInt();
        QVERIFY2(fit > 0 && fit < bigSchoolPupils, text(named).c_str());
        const std::string school = "C" + std::to_string(attempt);
        m_server->sql("INSERT INTO school (id, name) VALUES ('" + school + "', 'Fitting School');"
            + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r" + school + "', '"
            + school + "', 'pA', 'principal', 1);WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
            + "i < " + std::to_string(fit) + ") INSERT INTO student (id, school_id, first_name, last_name, status) "
            + "SELECT '" + school + "-' || i, '" + school + "', 'Name', 'Pupil', 'enrolled' FROM n");
        const Reply fitting = m_server->send(
            "PATCH", "/rest/v1/student?school_id=eq." + school, pupilsUpdate("Fits" + school), m_bulkToken);
        fitted = fitting.status == 204;
        if (!fitted) {
            QCOMPARE(fitting.status, 400);
            named = fitting.object();
            continue;
        }
        const Reply changed = m_server->send("GET", "/rest/v1/student?select=id&limit=1&last_name=eq.Fits" + school, {},
            m_bulkToken, {{"Prefer", "count=exact"}});
        QCOMPARE(changed.header("Content-Range"), "0-0/" + std::to_string(fit));
    }
    QVERIFY2(fitted, text(named).c_str());
}

double TestBackendFairWrites::slowestInsert(int inserts)
{
    httplib::Client client("127.0.0.1", m_server->backend().port());
    client.set_keep_alive(true);
    const httplib::Headers headers {{"apikey", m_server->publicKey()}, {"Authorization", "Bearer " + m_otherToken}};
    double slowest = 0;
    for (int i = 0; i < inserts; ++i) {
        const auto started = std::chrono::steady_clock::now();
        const auto reply = client.Post("/rest/v1/student", headers,
            R"({"school_id":"B","first_name":"Pupil","last_name":")" + std::to_string(++m_next) + R"("})",
            "application/json");
        slowest = std::max(
            slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        if (!reply || reply->status != 201)
            return -1;
    }
    return slowest;
}

void TestBackendFairWrites::anotherSchoolsInsertWaitsAtMostAboutOneBudget_data()
{
    QTest::addColumn<int>("writers");
    QTest::newRow("one bulk write at a time") << 1;
    QTest::newRow("four bulk writes at once") << 4;
}

// School A sends its whole update again as soon as each is answered, from one and from four clients; school B's
// inserts meanwhile take at most about one budget more than alone (bench_backend_load measures it), checked here
// with room for a busy machine: behind a whole bulk write, before, an insert waited over a second.
void TestBackendFairWrites::anotherSchoolsInsertWaitsAtMostAboutOneBudget()
{
    QFETCH(int, writers);
    constexpr int inserts = 30;
    slowestInsert(inserts); // warmed up
    const double alone = slowestInsert(inserts);
    QVERIFY(alone >= 0);
    std::atomic<bool> stop = false;
    std::atomic<int> answered = 0;
    std::atomic<int> started = 0;
    std::vector<std::thread> bulk;
    for (int writer = 0; writer < writers; ++writer) {
        bulk.emplace_back([&, writer] {
            httplib::Client client("127.0.0.1", m_server->backend().port());
            client.set_read_timeout(60, 0);
            const httplib::Headers headers {
                {"apikey", m_server->publicKey()}, {"Authorization", "Bearer " + m_bulkToken}};
            ++started;
            for (int round = 0; !stop; ++round) {
                const auto reply = client.Patch("/rest/v1/student?school_id=eq.A", headers,
                    pupilsUpdate("W" + std::to_string(writer) + "-" + std::to_string(round)), "application/json");
                if (reply)
                    ++answered;
            }
        });
    }
    QTRY_COMPARE(started.load(), writers);
    QTRY_VERIFY(answered.load() >= writers);
    const double beside = slowestInsert(inserts);
    stop = true;
    for (auto& thread : bulk)
        thread.join();
    QVERIFY(beside >= 0);
    const QByteArray figures = QStringLiteral("slowest insert %1 ms alone, %2 ms beside %3 bulk writers")
                                   .arg(alone, 0, 'f', 1)
                                   .arg(beside, 0, 'f', 1)
                                   .arg(writers)
                                   .toUtf8();
    qInfo("%s", figures.constData());
    // With room for a busy machine (the bulk clients' reads share its cores with B's requests); behind a whole
    // bulk write an insert waited over a second.
    QVERIFY2(beside <= alone + 4 * writeBudgetMs, figures.constData());
}

QTEST_GUILESS_MAIN(TestBackendFairWrites)
#include "test_backend_fair_writes.moc"
