// The upload connector against the local server: plain and versioned patches, the conflict outcomes, and
// writes the server refuses for good, which leave the queue on record (those after them as "skipped"); and
// against a service that keeps failing: the write stays queued, is sent again on every call, and the failure is
// reported at most once per five minutes.
#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "data/local/database.h"
#include "data/sync/supabase_connector.h"
#include "support/fake_clock.h"

#include "support/backend_fixture.h"

#include "server.h"

#include <QTest>

#include <httplib.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;
using namespace quillora;
using backend::testing::BackendFixture;

// Makes local writes, calls uploadData directly and compares what the server, the queue, the
// sync_failure table and the report callback hold afterwards. No sync connection runs, so each
// upload happens exactly where a test asks for it. The table-driven test shares one server and one
// signed-in client over its rows, and resets the server's marks and creates a new local file for
// each. The other test replaces the server with a stub that fails every POST, and the system clock
// with one that it advances by hand.
class TestSupabaseConnector : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void upload_data();
    void upload();
    void failingServiceKeepsTheQueueAndReportsOncePerFiveMinutes();

private:
    std::unique_ptr<BackendFixture> m_server;
    std::unique_ptr<session::BackendClient> m_client;
};

void TestSupabaseConnector::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    const QJsonObject session = m_server->signUp("uploader@sync.local");
    // The uploader has a role in SA only. SB exists so that a write to it is refused for lack of
    // permission, not for a missing school.
    m_server->sql("INSERT INTO person (id, auth_user_id, full_name) VALUES ('pu', '" + BackendFixture::uid(session)
        + "', 'U'); INSERT INTO school (id, name) VALUES ('SA', 'A'), ('SB', 'B');"
          "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r', 'SA', 'pu', 'teacher', "
          "1);"
          // The marks' sheet: a test of a subject the uploader teaches.
          "INSERT INTO subject (id, school_id, name) VALUES ('sub', 'SA', 'Maths');INSERT INTO subject_offering (id, "
          "school_id, subject_id) VALUES ('o1', 'SA', 'sub');INSERT INTO assessment (id, school_id, "
          "subject_offering_id, kind, max_score) VALUES ('as1', 'SA', 'o1', 'test', 100);"
          "INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('tu', 'SA', 'pu', 'sub');");
    m_client = std::make_unique<session::BackendClient>(
        session::BackendConfig {
            QUrl(QString::fromStdString(m_server->backend().baseUrl())), QString::fromStdString(m_server->publicKey())},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
    async::runTask(m_client->initialize());
    async::runTask(m_client->auth().signInWithPassword(u"uploader@sync.local"_s, u"secret-pass"_s));
}

// Each row is one local transaction and its expected outcome. The queue ends at 0 in all of them,
// because an applied write, a lost conflict and a final refusal all take the write off the queue.
void TestSupabaseConnector::upload_data()
{
    QTest::addColumn<QString>("localWrite"); // statements of one local transaction, split at ';'
    QTest::addColumn<QString>("expectedScores"); // the server's marks afterwards, "id=score" sorted by id
    QTest::addColumn<QString>("expectedFailures"); // sync_failure rows as "row_id:code"
    QTest::addColumn<int>("queued"); // writes left in the queue

    // The server's m1 holds score 10, version 2, updated 08:00:00; the device holds the same row.
    QTest::newRow("patch without version")
        << u"UPDATE mark SET score = 11 WHERE id = 'm1'"_s << u"m1=11"_s << QString() << 0;
    // Version 3 is above the server's 2, so 13 is stored without updated_at being set.
    QTest::newRow("newer version applies")
        << u"UPDATE mark SET score = 13, version = 3 WHERE id = 'm1'"_s << u"m1=13"_s << QString() << 0;
    // Version 1 is below the server's 2, but 08:00:10 is ten seconds after the server's 08:00:00,
    // so the later edit wins and 14 is stored.
    QTest::newRow("older version ten seconds newer applies")
        << u"UPDATE mark SET score = 14, version = 1, updated_at = '2025-01-31T08:00:10.000Z' WHERE id = 'm1'"_s
        << u"m1=14"_s << QString() << 0;
    // The same old version only one second later loses, and the server keeps 10. This is an
    // ordinary outcome, not a failure, so nothing is recorded. The two rows together place the
    // tolerance somewhere between one and ten seconds.
    QTest::newRow("older version one second newer keeps the server")
        << u"UPDATE mark SET score = 15, version = 1, updated_at = '2025-01-31T08:00:01.000Z' WHERE id = 'm1'"_s
        << u"m1=10"_s << QString() << 0;
    // Synced tables have no unique key but their id, and puts are upserts by id, so a value the column refuses
    // (22P02) stands in for a duplicate key (23505): both are refused for good.
    QTest::newRow("refused insert: the rest of the transaction is skipped")
        << u"INSERT INTO mark (id, school_id, assessment_id, score) VALUES ('n1', 'SA', 'as1', 1);"
           "INSERT INTO mark (id, school_id, assessment_id, score) VALUES ('n2', 'SA', 'as1', 'not a number');"
           "INSERT INTO mark (id, school_id, assessment_id, score) VALUES ('n3', 'SA', 'as1', 3)"_s
        << u"m1=10,n1=1"_s << u"n2:22P02,n3:skipped"_s << 0;
    // The insert names SB, where the uploader has no role. It is recorded under the server's code
    // 42501 and m1 stays as it was.
    QTest::newRow("permission refusal is dropped")
        << u"INSERT INTO mark (id, school_id, assessment_id, score) VALUES ('x1', 'SB', 'as1', 1)"_s << u"m1=10"_s
        << u"x1:42501"_s << 0;
}

// Puts the same m1 on both sides, makes the row's local write, uploads once and compares the four
// places where the outcome shows.
void TestSupabaseConnector::upload()
{
    QFETCH(QString, localWrite);
    QFETCH(QString, expectedScores);
    QFETCH(QString, expectedFailures);
    QFETCH(int, queued);

    // The server outlives the rows of the table, so marks left by an earlier row, such as n1 or a
    // changed m1, are removed first.
    m_server->sql(
        "DELETE FROM mark; INSERT INTO mark (id, school_id, assessment_id, score, version, updated_at) VALUES "
        "('m1', 'SA', 'as1', 10, 2, '2025-01-31T08:00:00.000Z')");
    QTemporaryDir dir;
    local::Database database(dir.filePath(u"local.db"_s));
    async::runTask(database.waitForReady());
    // The device's m1 has the same version and time as the server's, so any conflict comes from
    // the local statement alone.
    async::runTask(database.applierTransaction([](local::ApplierContext& context) {
        context.put(u"mark"_s, u"m1"_s,
            R"({"school_id":"SA","assessment_id":"as1","score":10,"version":2,"updated_at":"2025-01-31T08:00:00.000Z"})");
    }));
    // All statements share one transaction, since a refusal skips what follows it in the same
    // transaction. The plain split means that no statement may contain a semicolon in a value.
    async::runTask(database.writeTransaction([localWrite](local::WriteContext& context) -> QCoro::Task<> {
        for (const auto& statement : localWrite.split(u';'))
            co_await context.execute(statement);
    }));

    // Declared before the connector, whose callback refers to it, so that it is destroyed after
    // it.
    std::vector<sync::DiscardedWrite> reports;
    sync::SupabaseConnector connector(
        *m_client, QUrl(), [&reports](const sync::DiscardedWrite& report) { reports.push_back(report); });
    // One call has to deal with the whole queue. It also has to return normally for refused
    // writes, because an exception would come out of runTask and fail the test.
    async::runTask(connector.uploadData(database));

    const auto scores = m_server->send("GET", "/rest/v1/mark?select=id,score&order=id", {},
        BackendFixture::token(m_server->signIn("uploader@sync.local")));
    QStringList got;
    // Scores are formatted from doubles, so 11 prints as "11" without a decimal part, as the
    // expected strings have it.
    for (const auto& row : scores.array())
        got << row.toObject().value(u"id").toString() + u"="_s
                + QString::number(row.toObject().value(u"score").toDouble());
    QCOMPARE(got.join(u','), expectedScores);

    QStringList failures;
    for (const auto& row : async::runTask(database.getAll(u"SELECT row_id, code FROM sync_failure ORDER BY row_id"_s)))
        failures << row[u"row_id"].toString() + u":"_s + row[u"code"].toString();
    QCOMPARE(failures.join(u','), expectedFailures);
    // Every recorded failure is reported too, skipped writes included: the three inserts with n2
    // refused give n2:22P02 and n3:skipped, so two reports.
    QCOMPARE(int(reports.size()), int(failures.size()));
    QCOMPARE(async::runTask(database.get(u"SELECT COUNT(*) AS n FROM ps_crud"_s))[u"n"].toInt(), queued);
}

namespace {

// A REST service whose every write fails with `code`, as a database missing the table does.
class FailingService {
public:
    // Binding happens here, before the thread starts, so url() has its port as soon as the
    // constructor returns. The handler keeps its own copy of the code because it runs long after
    // the parameter is gone.
    explicit FailingService(std::string code)
    {
        m_server.Post(".*", [this, code](const httplib::Request&, httplib::Response& response) {
            ++requests;
            response.status = 404;
            response.set_content(R"({"code":")" + code
                    + R"(","message":"relation \"public.mark\" does not exist","details":null,"hint":null})",
                "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~FailingService()
    {
        // Stopping makes listen_after_bind() return, which lets the join finish. The thread has to
        // be joined before its member is destroyed, or the program would terminate.
        m_server.stop();
        m_thread.join();
    }
    QUrl url() const { return QUrl(u"http://127.0.0.1:%1"_s.arg(m_port)); }

    // Atomic because the HTTP server's threads raise it while the test thread reads it.
    std::atomic<int> requests = 0;

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace

void TestSupabaseConnector::failingServiceKeepsTheQueueAndReportsOncePerFiveMinutes()
{
    FailingService service("42P01");
    // This client never signs in, as the stub answers every POST with the same error whoever sends
    // it.
    session::BackendClient client(session::BackendConfig {service.url(), u"public-key"_s},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
    async::runTask(client.initialize());
    async::FakeClock clock;
    // Installed before the connector exists and kept until the end of the test, so that minutes
    // pass only through advance().
    const async::ClockOverride useClock(clock);
    QTemporaryDir dir;
    local::Database database(dir.filePath(u"local.db"_s));
    // A single write makes one queue entry, so each upload call should cost exactly one request.
    async::runTask(database.execute(u"INSERT INTO mark (id, school_id, score) VALUES ('k1', 'SA', 4)"_s));

    std::vector<sync::DiscardedWrite> reports;
    sync::SupabaseConnector connector(
        client, QUrl(), [&reports](const sync::DiscardedWrite& report) { reports.push_back(report); });
    // Minutes since the first attempt, and the reports made by then.
    const std::vector<std::pair<int, int>> attempts {{0, 1}, {1, 1}, {4, 1}, {5, 2}, {6, 2}, {9, 2}, {10, 3}};
    int minute = 0;
    for (const auto& [at, reported] : attempts) {
        // The table holds absolute minutes, so the clock moves by the difference: from 1 to 4 it
        // advances three minutes.
        clock.advance(std::chrono::minutes(at - minute));
        minute = at;
        // Empty again on every pass, so a call that throws nothing fails the comparison below.
        QString code;
        try {
            async::runTask(connector.uploadData(database));
        } catch (const session::RestException& error) {
            code = error.code();
        }
        QCOMPARE(code, u"42P01"_s);
        QCOMPARE(int(reports.size()), reported);
    }
    // Seven calls made seven requests: the five-minute limit holds back reports, not attempts.
    QCOMPARE(service.requests.load(), int(attempts.size()));
    QCOMPARE(async::runTask(database.get(u"SELECT COUNT(*) AS n FROM ps_crud"_s))[u"n"].toInt(), 1);
    // A failure that is being retried discards nothing, so no row is written here and the write is
    // still queued.
    QCOMPARE(async::runTask(database.get(u"SELECT COUNT(*) AS n FROM sync_failure"_s))[u"n"].toInt(), 0);
    // The report describes the queue as a whole, so it names no row and carries neither detail nor
    // payload.
    const auto& report = reports.back();
    QCOMPARE(report.code, u"42P01"_s);
    QCOMPARE(report.message, u"Upload is failing and being retried: relation \"public.mark\" does not exist"_s);
    QCOMPARE(report.op, u"retrying"_s);
    QCOMPARE(report.table, u"upload_queue"_s);
    QCOMPARE(report.rowId, QString());
    QVERIFY(!report.detail && !report.payload);
}

QTEST_GUILESS_MAIN(TestSupabaseConnector)
#include "test_supabase_connector.moc"
