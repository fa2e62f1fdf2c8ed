// No caller slows the others: a school's costly filter is matched before the write lock is taken and stops at the
// statement's budget with 57014, while another school's writes go on at their usual pace.
#include "support/backend_fixture.h"

#include "server.h"
#include "settings.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

#include <atomic>
#include <optional>
#include <thread>

using namespace quillora::backend;
using namespace quillora::backend::testing;

namespace {

constexpr int budgetMs = 300;
constexpr int longRows = 40;
// Costly on every long row for both stores' pattern engines: each runs a few hundred states at each of the text's
// characters (the pattern (a?){200}a{200}[^a], written as a URL's query).
const std::string costlyFilter = "first_name=match.(a%3F){200}a{200}%5B%5Ea%5D";

} // namespace

class TestBackendIsolation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void aCostlyFilterStopsAtItsBudget_data();
    void aCostlyFilterStopsAtItsBudget();
    void aSlowSchoolLeavesOthersWriting_data();
    void aSlowSchoolLeavesOthersWriting();
    void aLongWriteCommitsBesideOtherSchoolsWrites();
    void aBulkWriteLeavesOtherSchoolsPullsAnswering();

private:
    // The write checkpoint school A's device is given once the log holds its writes; -1 if it never is.
    qint64 writeCheckpointOfTheSlowSchool();

    // School A's live rows in its bucket, once the log holds every write committed so far.
    qint64 rowsInTheSlowSchoolsBucket();

    // The time of `count` inserts of school B, one after the other.
    qint64 insertsOfTheOtherSchool(int count);

    struct Schools {
        std::unique_ptr<BackendFixture> server;
        std::string slow; // principal of school A
        std::string other; // principal of school B
    };
    static Schools twoSchools(std::optional<int> statementBudgetMs);

    Schools m_tight; // the costly filters' budget; school A's pupils have long names
    Schools m_roomy; // the usual budget, for bulk writes; made by roomy() once the tight one is done with
    Schools& roomy();
    int m_inserted = 0;
};

TestBackendIsolation::Schools TestBackendIsolation::twoSchools(std::optional<int> statementBudgetMs)
{
    // The long writes below are of thousands of rows: the SQLite writer's budget for bulk writes, which would refuse
    // them on a busy machine, is off here (test_backend_fair_writes holds it).
    Schools schools {std::make_unique<BackendFixture>([statementBudgetMs](Settings& settings) {
                         if (statementBudgetMs)
                             settings.statementBudgetMs = *statementBudgetMs;
                         settings.writeBudgetMs = 0;
                     }),
        {}, {}};
    std::string sql = "INSERT INTO school (id, name, school_code) VALUES ('A', 'Slow', 'AAAAAA'), ('B', 'Other', "
                      "'BBBBBB');";
    for (const char* actor : {"slow", "other"}) {
        const QJsonObject session = schools.server->signUp(std::string(actor) + "@school.test");
        (std::string(actor) == "slow" ? schools.slow : schools.other) = BackendFixture::token(session);
        sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(actor) + "', '"
            + BackendFixture::uid(session) + "', '" + actor + "');";
        sql += "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r-"
            + std::string(actor) + "', '" + (std::string(actor) == "slow" ? "A" : "B") + "', 'p-" + actor
            + "', 'principal', 1);";
    }
    schools.server->sql(sql);
    return schools;
}

void TestBackendIsolation::initTestCase()
{
    m_tight = twoSchools(budgetMs);
    std::string sql;
    for (int i = 0; i < longRows; ++i)
        sql += "INSERT INTO student (id, school_id, first_name, last_name) VALUES ('long" + std::to_string(i)
            + "', 'A', '" + std::string(30000, 'a') + "', 'Long');";
    m_tight.server->sql(sql);
}

TestBackendIsolation::Schools& TestBackendIsolation::roomy()
{
    // Bulk writes of thousands of rows are timed against the usual statement budget: on a busy machine the tight
    // one would stop them, which is not what these tests are about. The budget is the process's, so the tight
    // server goes first.
    if (!m_roomy.server) {
        m_tight = {};
        m_roomy = twoSchools(std::nullopt);
    }
    return m_roomy;
}

// Whatever the method, the costly filter is stopped with a clear 57014, and nothing was written.
void TestBackendIsolation::aCostlyFilterStopsAtItsBudget_data()
{
    QTest::addColumn<QString>("method");
    QTest::newRow("read") << "GET";
    QTest::newRow("update") << "PATCH";
    QTest::newRow("delete") << "DELETE";
}

void TestBackendIsolation::aCostlyFilterStopsAtItsBudget()
{
    QFETCH(QString, method);
    QElapsedTimer timer;
    timer.start();
    const Reply reply = m_tight.server->send(method.toStdString(), "/rest/v1/student?select=id&" + costlyFilter,
        method == u"PATCH" ? R"({"last_name":"Changed"})" : "", m_tight.slow);
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.object().value(QLatin1String("code")).toString(), QStringLiteral("57014"));
    QVERIFY2(timer.elapsed() < 10 * budgetMs, qPrintable(QString::number(timer.elapsed())));
    const Reply rows = m_tight.server->send("GET", "/rest/v1/student?select=id&last_name=eq.Long", {}, m_tight.slow);
    QCOMPARE(rows.array().size(), longRows);
}

qint64 TestBackendIsolation::insertsOfTheOtherSchool(int count)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        const std::string body
            = R"({"school_id":"B","first_name":"Pupil","last_name":")" + std::to_string(++m_inserted) + R"("})";
        const Reply reply = m_tight.server->send("POST", "/rest/v1/student", body, m_tight.other);
        [&] { QCOMPARE(reply.status, 201); }();
    }
    return timer.elapsed();
}

// School B's inserts while school A sends costly writes of its own rows without pause, as a ratio of their time
// alone: before, each insert waited for A's whole update in the write transaction.
void TestBackendIsolation::aSlowSchoolLeavesOthersWriting_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("filter");
    QTest::newRow("updates matching a pattern") << "PATCH" << QString::fromStdString(costlyFilter);
    QTest::newRow("updates matching without case") << "PATCH"
                                                   << "first_name=imatch.(A%3F){200}A{200}%5B%5EA%5D";
    QTest::newRow("deletes matching a pattern") << "DELETE" << QString::fromStdString(costlyFilter);
}

void TestBackendIsolation::aSlowSchoolLeavesOthersWriting()
{
    QFETCH(QString, method);
    QFETCH(QString, filter);
    const std::string path = "/rest/v1/student?" + filter.toStdString();
    constexpr int inserts = 20;
    insertsOfTheOtherSchool(3); // connections and statements warmed up
    const qint64 alone = std::max<qint64>(insertsOfTheOtherSchool(inserts), 1);
    std::atomic<bool> stop {false};
    std::atomic<int> slowCalls {0};
    // The slow school on a connection of its own.
    std::thread slow([&] {
        httplib::Client client("127.0.0.1", m_tight.server->backend().port());
        const httplib::Headers headers {
            {"apikey", m_tight.server->publicKey()}, {"Authorization", "Bearer " + m_tight.slow}};
        while (!stop) {
            if (method == u"PATCH")
                client.Patch(path, headers, R"({"last_name":"Changed"})", "application/json");
            else
                client.Delete(path, headers);
            ++slowCalls;
        }
    });
    // The slow school is at work before the inserts start.
    QTRY_VERIFY_WITH_TIMEOUT(slowCalls > 0, 30000);
    const qint64 during = insertsOfTheOtherSchool(inserts);
    stop = true;
    slow.join();
    const double ratio = double(during) / double(alone);
    qInfo("other school's inserts: %lld ms alone, %lld ms beside the slow school (ratio %.1f)", alone, during, ratio);
    QVERIFY2(ratio < 20.0, qPrintable(QString::number(ratio)));
    const Reply rows = m_tight.server->send("GET", "/rest/v1/student?select=id&last_name=eq.Long", {}, m_tight.slow);
    QCOMPARE(rows.array().size(), longRows);
}

// School A renames all its pupils in one update while school B inserts without pause: the update commits, and the
// sync log holds every renamed pupil. Where writes run side by side, each write used to take the log's counter and
// totals, so the long update lost to every insert that committed during it and gave up with 503.
void TestBackendIsolation::aLongWriteCommitsBesideOtherSchoolsWrites()
{
    Schools& schools = roomy();
    constexpr int pupils = 2000;
    std::string rows;
    for (int i = 0; i < pupils; ++i)
        rows += std::string(rows.empty() ? "" : ", ") + "('many" + std::to_string(i) + "', 'A', 'Pupil', 'Many')";
    schools.server->sql("INSERT INTO student (id, school_id, first_name, last_name) VALUES " + rows);

    std::atomic<bool> stop {false};
    std::atomic<int> inserted {0};
    std::thread other([&] {
        httplib::Client client("127.0.0.1", schools.server->backend().port());
        const httplib::Headers headers {
            {"apikey", schools.server->publicKey()}, {"Authorization", "Bearer " + schools.other}};
        for (int i = 0; !stop; ++i) {
            const auto reply = client.Post("/rest/v1/student", headers,
                R"({"school_id":"B","first_name":"Beside","last_name":")" + std::to_string(i) + R"("})",
                "application/json");
            if (reply && reply->status == 201)
                ++inserted;
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(inserted > 0, 30000);
    const int before = inserted;
    const Reply renamed = schools.server->send(
        "PATCH", "/rest/v1/student?last_name=eq.Many", R"({"last_name":"Renamed"})", schools.slow);
    const int during = inserted - before;
    stop = true;
    other.join();
    QVERIFY2(renamed.status == 204, renamed.body.c_str());
    qInfo("school B committed %d inserts during the update", during);

    // As a device does after its writes: the write checkpoint, then the pull.
    QVERIFY(writeCheckpointOfTheSlowSchool() > 0);
    const Reply pulled = schools.server->send("POST", "/sync/v1/pull", R"({"buckets":{},"limit":10000})", schools.slow);
    QCOMPARE(pulled.status, 200);
    int synced = 0;
    for (const QJsonValue change : pulled.object().value(QLatin1String("changes")).toArray()) {
        const QJsonObject entry = change.toObject();
        const QJsonObject row = entry.value(QLatin1String("data")).toObject();
        synced += entry.value(QLatin1String("bucket")).toString() == u"school:A"
                && row.value(QLatin1String("last_name")).toString() == u"Renamed"
            ? 1
            : 0;
    }
    QCOMPARE(synced, pupils);
}

qint64 TestBackendIsolation::writeCheckpointOfTheSlowSchool()
{
    Schools& schools = roomy();
    // Asked again, as a device does, while the log answers that it is still taking writes in.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const Reply checkpoint = schools.server->send("GET", "/sync/v1/write-checkpoint", {}, schools.slow);
        if (checkpoint.status == 200)
            return checkpoint.object().value(QLatin1String("write_checkpoint")).toString().toLongLong();
        if (checkpoint.status != 503 || waited.elapsed() > 300000)
            return -1;
    }
}

qint64 TestBackendIsolation::rowsInTheSlowSchoolsBucket()
{
    Schools& schools = roomy();
    const QString at = QString::number(writeCheckpointOfTheSlowSchool());
    // Every bucket's cursor at the checkpoint: no changes, and the buckets' totals.
    QJsonObject cursors;
    const Reply first = schools.server->send("POST", "/sync/v1/pull", R"({"buckets":{},"limit":1})", schools.slow);
    for (const QJsonValue bucket : first.object().value(QLatin1String("buckets")).toArray())
        cursors.insert(bucket.toObject().value(QLatin1String("name")).toString(), at);
    const Reply pulled = schools.server->send("POST", "/sync/v1/pull",
        QJsonDocument(QJsonObject {{QLatin1String("buckets"), cursors}}).toJson().toStdString(), schools.slow);
    for (const QJsonValue bucket : pulled.object().value(QLatin1String("buckets")).toArray()) {
        if (bucket.toObject().value(QLatin1String("name")).toString() == u"school:A")
            return bucket.toObject().value(QLatin1String("count")).toInteger(-1);
    }
    return -1;
}

// A bulk write of one school (a whole register imported at once) leaves other schools' pulls answering at once:
// before, where the log takes rows in after their writes, every pull waited until the log held all of them.
void TestBackendIsolation::aBulkWriteLeavesOtherSchoolsPullsAnswering()
{
    Schools& schools = roomy();
    constexpr int pupils = 20000;
    constexpr int perWrite = 1000; // each write within the statement budget
    const qint64 before = rowsInTheSlowSchoolsBucket();
    for (int first = 0; first < pupils; first += perWrite) {
        std::string rows;
        for (int i = first; i < first + perWrite; ++i)
            rows += std::string(rows.empty() ? "" : ", ") + "('bulk" + std::to_string(i) + "', 'A', 'Pupil', 'Bulk')";
        schools.server->sql("INSERT INTO student (id, school_id, first_name, last_name) VALUES " + rows);
    }

    QElapsedTimer timer;
    timer.start();
    const Reply pulled = schools.server->send("POST", "/sync/v1/pull", R"({"buckets":{},"limit":100})", schools.other);
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(pulled.status, 200);
    const qint64 answeredAt = pulled.object().value(QLatin1String("checkpoint")).toString().toLongLong();
    // Nothing is lost: once the log has caught up, school A's bucket holds every new pupil.
    QCOMPARE(rowsInTheSlowSchoolsBucket(), before + pupils);
    const qint64 caughtUpAt = writeCheckpointOfTheSlowSchool();
    // The pull answered while the log was still taking the rows in, within a few seconds; or the log was quick
    // enough to hold them all by then.
    qInfo("the pull answered in %lld ms at op %lld of %lld", elapsed, answeredAt, caughtUpAt);
    QVERIFY2((answeredAt < caughtUpAt && elapsed < 10000) || elapsed < 2000, qPrintable(QString::number(elapsed)));
}

QTEST_GUILESS_MAIN(TestBackendIsolation)
#include "test_backend_isolation.moc"
