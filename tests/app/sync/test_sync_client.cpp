// Devices syncing against the server in-process: a write on one device reaches another through a live query,
// a write made while the server is down is uploaded once it returns, and a pending local write is never
// overwritten by a download that lacks it.
#include "support/sync_devices.h"

#include "core/async/run_task.h"
#include "data/local/database.h"
#include "data/local/download_state.h"
#include "data/local/live_query.h"
#include "data/sync/sync_connection.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using sync::testing::Device;
using sync::testing::Server;
using sync::testing::SyncFailures;

// Runs one or two devices against an in-process server and follows a write along its path: from
// the local table into the ps_crud queue, through the connector to the server, and down into the
// other device's qs_row entries and tables. Most tests steer one stage of it, by stopping the
// server, holding or dropping uploads, or altering the download tables. The server and its rows
// are shared by all tests, which run in the order declared, so moving one can break another: the
// first reads m0 as 10 and the third leaves it at 20. The last test needs no server and works on
// DownloadState alone.
class TestSyncClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void markReachesTheOtherDeviceLive();
    void offlineWriteUploadedOnceWhenServerReturns();
    void pendingWriteIsNotOverwritten();
    void checksumMismatchFetchesTheBucketAgain();
    void droppedWritesGiveWayToTheServerRows();
    void earlierDownloadLayoutIsFetchedAgain();
    void rowEntriesOfTheEarlierKeyingAreKept();

private:
    // Lives through all tests, so marks added by one are still there for the next.
    std::unique_ptr<Server> m_server;
    QString m_tokenA;
    QString m_tokenB;
};

void TestSyncClient::initTestCase()
{
    m_server = std::make_unique<Server>();
    const auto [tokenA, uidA] = m_server->signUp("a@sync.local");
    const auto [tokenB, uidB] = m_server->signUp("b@sync.local");
    m_tokenA = tokenA;
    m_tokenB = tokenB;
    // Both users get the same role and subject, so either may write marks on the one sheet as1 and
    // each receives the other's.
    m_server->sql("INSERT INTO person (id, auth_user_id, full_name) VALUES ('pa', '" + uidA + "', 'A'), ('pb', '" + uidB
        + "', 'B');"
          "INSERT INTO school (id, name) VALUES ('SA', 'School A');"
          "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
          " ('r1', 'SA', 'pa', 'teacher', 1), ('r2', 'SA', 'pb', 'teacher', 1);"
          "INSERT INTO student (id, school_id, first_name) VALUES ('s1', 'SA', 'Ada');"
          // The marks' sheet: a test of a subject both teachers teach.
          "INSERT INTO subject (id, school_id, name) VALUES ('sub', 'SA', 'Maths');INSERT INTO subject_offering (id, "
          "school_id, subject_id) VALUES ('o1', 'SA', 'sub');INSERT INTO assessment (id, school_id, "
          "subject_offering_id, kind, max_score) VALUES ('as1', 'SA', 'o1', 'test', 100);"
          "INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('ta', 'SA', 'pa', 'sub'),"
          " ('tb', 'SA', 'pb', 'sub');"
          "INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES ('m0', 'SA', 'as1', 's1', 10);");
}

// The query on b is opened before a writes, so the new score has to reach a result that already
// exists.
void TestSyncClient::markReachesTheOtherDeviceLive()
{
    Device a(*m_server, m_tokenA);
    Device b(*m_server, m_tokenB);
    QVERIFY(QTest::qWaitFor([&] { return a.connection->status().hasSynced(); }, 10000));
    QCOMPARE(a.value(u"SELECT score FROM mark WHERE id = 'm0'"_s), u"10"_s);

    // m1 does not exist yet, so the first result may well be empty. That is why the wait below
    // checks for a row before it calls front().
    const auto live = b.database->watch(u"SELECT score FROM mark WHERE id = 'm1'"_s);
    async::runTask(a.database->execute(
        u"INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES ('m1', 'SA', 'as1', 's1', 12.5)"_s));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return live->hasResult() && !live->result().isEmpty() && live->result().front().value(0).toDouble() == 12.5;
        },
        10000));
    QCOMPARE(a.value(u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);
}

void TestSyncClient::offlineWriteUploadedOnceWhenServerReturns()
{
    Device a(*m_server, m_tokenA);
    Device b(*m_server, m_tokenB);
    // Both devices finish a first sync before the server stops, so what follows tests recovery and
    // not a first connection.
    QVERIFY(QTest::qWaitFor(
        [&] { return a.connection->status().hasSynced() && b.connection->status().hasSynced(); }, 10000));
    m_server->stop();
    // Created before the write so that the very first failed upload is counted.
    SyncFailures uploads(u"sync upload"_s);
    async::runTask(a.database->execute(
        u"INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES ('m2', 'SA', 'as1', 's1', 7)"_s));
    // The write was tried and stays queued.
    QVERIFY(QTest::qWaitFor([&] { return uploads.count >= 1 && !a.connection->status().connected; }, 10000));
    QCOMPARE(a.value(u"SELECT COUNT(*) FROM ps_crud"_s), u"1"_s);
    m_server->start();
    // Both devices have to find the server again before b can show the row, hence the longer
    // limit.
    QVERIFY(QTest::qWaitFor([&] { return b.value(u"SELECT score FROM mark WHERE id = 'm2'"_s) == u"7"_s; }, 15000));
    // At least one attempt failed while the server was down, yet one write was sent and the server
    // has one row: retrying did not deliver it twice.
    QCOMPARE(a.connector->sent, 1);
    QCOMPARE(m_server->scalar("SELECT COUNT(*) FROM mark WHERE id = 'm2'"), std::string("1"));
    QCOMPARE(a.value(u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);
}

// Sets two edits of m0 against each other while b cannot upload, then releases b and checks that
// its later upload wins everywhere.
void TestSyncClient::pendingWriteIsNotOverwritten()
{
    Device a(*m_server, m_tokenA);
    Device b(*m_server, m_tokenB);
    // b needs the server's m0 first, otherwise its UPDATE would match no row and queue nothing.
    QVERIFY(QTest::qWaitFor([&] { return b.value(u"SELECT score FROM mark WHERE id = 'm0'"_s) == u"10"_s; }, 10000));
    // Keeps b's write in the queue for as long as a's edit takes to come down.
    b.connector->hold = true;
    async::runTask(b.database->execute(u"UPDATE mark SET score = 20 WHERE id = 'm0'"_s));
    async::runTask(a.database->execute(u"UPDATE mark SET score = 30 WHERE id = 'm0'"_s));
    // B has downloaded A's write but keeps its own until it is uploaded.
    QVERIFY(QTest::qWaitFor(
        [&] { return b.value(u"SELECT COUNT(*) FROM qs_row WHERE row_id = 'm0' AND data LIKE '%30%'"_s) == u"1"_s; },
        10000));
    // The download is kept apart from the visible table: qs_row already holds 30 while mark still
    // shows the queued 20.
    QCOMPARE(b.value(u"SELECT score FROM mark WHERE id = 'm0'"_s), u"20"_s);

    // b now uploads after a did, so its 20 replaces a's 30 on the server and then on a.
    b.connector->hold = false;
    QVERIFY(QTest::qWaitFor([&] { return a.value(u"SELECT score FROM mark WHERE id = 'm0'"_s) == u"20"_s; }, 10000));
    QVERIFY(QTest::qWaitFor(
        [&] { return b.connection->status().hasSynced() && b.value(u"SELECT COUNT(*) FROM ps_crud"_s) == u"0"_s; },
        10000));
    // With the queue empty nothing shields b's row any more. It stays at 20 only if the download
    // that is applied already includes b's own upload.
    QCOMPARE(b.value(u"SELECT score FROM mark WHERE id = 'm0'"_s), u"20"_s);
    QCOMPARE(m_server->scalar("SELECT score FROM mark WHERE id = 'm0'"), std::string("20"));
}

// Alters the device's copy behind the sync's back and waits for the server's content to return,
// although the server's row never changes.
void TestSyncClient::checksumMismatchFetchesTheBucketAgain()
{
    m_server->sql(
        "INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES ('mc', 'SA', 'as1', 's1', 5)");
    Device a(*m_server, m_tokenA);
    QVERIFY(QTest::qWaitFor([&] { return a.value(u"SELECT score FROM mark WHERE id = 'mc'"_s) == u"5"_s; }, 10000));
    // The device's copy drifts from the server's without any op saying so: same count, other content (and
    // the bucket's running checksum with it).
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"bucket.*school:SA.*checksum differs"_s));
    // Row and bucket checksums move by the same 1, so the device's own figures still agree with
    // each other and only a comparison with the server shows the difference. One transaction keeps
    // the sync from seeing half of it.
    async::runTask(a.database->applierTransaction([](local::ApplierContext& context) {
        context.execute(u"UPDATE qs_row SET crc = crc + 1 WHERE row_id = 'mc'"_s);
        context.execute(u"UPDATE qs_bucket SET crc = crc + 1 WHERE name = 'school:SA'"_s);
        context.execute(u"UPDATE mark SET score = 99 WHERE id = 'mc'"_s);
    }));
    // No new change to mc exists on the server, so only fetching the bucket again can turn 99 back
    // into 5.
    QVERIFY(QTest::qWaitFor([&] { return a.value(u"SELECT score FROM mark WHERE id = 'mc'"_s) == u"5"_s; }, 10000));
    // The stored checksum has to return to the server's value as well, or the next comparison
    // would find the same mismatch.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return a.value(u"SELECT crc FROM qs_row WHERE row_id = 'mc'"_s)
                == QString::fromStdString(m_server->scalar("SELECT crc FROM qs_row WHERE row_id = 'mc' LIMIT 1"));
        },
        10000));
}

// Covers writes that leave the queue without reaching the server, which the device must then undo
// by itself.
void TestSyncClient::droppedWritesGiveWayToTheServerRows()
{
    m_server->sql(
        "INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES ('md', 'SA', 'as1', 's1', 8)");
    Device a(*m_server, m_tokenA);
    QVERIFY(QTest::qWaitFor([&] { return a.value(u"SELECT score FROM mark WHERE id = 'md'"_s) == u"8"_s; }, 10000));
    a.connector->drop = true;
    // The two statements need opposite repairs: md has a server row to go back to, while mn is
    // unknown to the server and has to disappear.
    async::runTask(a.database->writeTransaction([](local::WriteContext& context) -> QCoro::Task<> {
        co_await context.execute(u"UPDATE mark SET score = 1 WHERE id = 'md'"_s);
        co_await context.execute(
            u"INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES ('mn', 'SA', 'as1', 's1', 2)"_s);
    }));
    QCOMPARE(a.value(u"SELECT score FROM mark WHERE id = 'md'"_s), u"1"_s);
    // Neither write reached the server: once the queue is through, the device holds the server's rows again.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return a.value(u"SELECT COUNT(*) FROM ps_crud"_s) == u"0"_s
                && a.value(u"SELECT score FROM mark WHERE id = 'md'"_s) == u"8"_s
                && a.value(u"SELECT COUNT(*) FROM mark WHERE id = 'mn'"_s) == u"0"_s;
        },
        10000));
    // No mark of a locally touched row may stay behind once the server's rows are back.
    QCOMPARE(a.value(u"SELECT COUNT(*) FROM qs_touched"_s), u"0"_s);
    QCOMPARE(m_server->scalar("SELECT COUNT(*) FROM mark WHERE id = 'mn'"), std::string("0"));
}

// Builds download tables without the count and checksum columns and expects a device opened on
// that file to discard their content and fetch everything anew.
void TestSyncClient::earlierDownloadLayoutIsFetchedAgain()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"old.db"_s);
    {
        // The inner scope closes this database before the device opens the same file.
        local::Database old(file);
        async::runTask(old.applierTransaction([](local::ApplierContext& context) {
            context.execute(u"CREATE TABLE qs_bucket (name TEXT PRIMARY KEY, cursor INTEGER NOT NULL)"_s);
            context.execute(u"CREATE TABLE qs_row (bucket TEXT NOT NULL, tbl TEXT NOT NULL, row_id TEXT NOT NULL, "
                            "op_id INTEGER NOT NULL, data TEXT, PRIMARY KEY (bucket, tbl, row_id))"_s);
            context.execute(u"CREATE INDEX qs_row_by_row ON qs_row (tbl, row_id, op_id)"_s);
            context.execute(u"CREATE TABLE qs_touched (tbl TEXT NOT NULL, row_id TEXT NOT NULL, PRIMARY KEY (tbl, "
                            "row_id))"_s);
            // Its cursor claims everything was received, yet it holds a row the server never had.
            context.execute(u"INSERT INTO qs_bucket (name, cursor) VALUES ('school:SA', 1000000)"_s);
            context.execute(u"INSERT INTO qs_row VALUES ('school:SA', 'mark', 'ghost', 1, '{\"score\":1}')"_s);
        }));
    }
    // Had the cursor of 1000000 been kept, the server would have nothing newer to send and the
    // marks would be missing.
    Device a(*m_server, m_tokenA, sync::testing::DeviceOptions {.file = file});
    QVERIFY(QTest::qWaitFor([&] { return a.synced(); }, 10000));
    QCOMPARE(a.value(u"SELECT COUNT(*) FROM qs_row WHERE row_id = 'ghost'"_s), u"0"_s);
    // Compared with the server's own count, because earlier tests have added marks of their own.
    QCOMPARE(a.value(u"SELECT COUNT(*) FROM mark"_s),
        QString::fromStdString(m_server->scalar("SELECT COUNT(*) FROM mark WHERE school_id = 'SA'")));
}

// A file whose entries were kept with a row id, their key and a bucket index keeps them, in their key alone, and
// its keep triggers still save the server's copy of a row.
void TestSyncClient::rowEntriesOfTheEarlierKeyingAreKept()
{
    QTemporaryDir dir;
    local::Database db(dir.filePath(u"keyed.db"_s));
    // Reads one value as text, so every query passed to it has to name its column v.
    const auto value = [&db](const QString& sql) { return async::runTask(db.get(sql)).value(u"v"_s).toString(); };
    async::runTask(db.applierTransaction([](local::ApplierContext& context) {
        context.execute(u"CREATE TABLE qs_bucket (name TEXT PRIMARY KEY, cursor INTEGER NOT NULL, count INTEGER NOT "
                        "NULL DEFAULT 0, crc INTEGER NOT NULL DEFAULT 0)"_s);
        context.execute(u"CREATE TABLE qs_row (bucket TEXT NOT NULL, tbl TEXT NOT NULL, row_id TEXT NOT NULL, op_id "
                        "INTEGER NOT NULL, data TEXT, crc INTEGER, PRIMARY KEY (tbl, row_id, bucket))"_s);
        context.execute(u"CREATE INDEX qs_row_by_bucket ON qs_row (bucket)"_s);
        // The bucket agrees with its entries below: two rows whose checksums 10 and 20 add up to
        // 30.
        context.execute(u"INSERT INTO qs_bucket VALUES ('school:SA', 7, 2, 30)"_s);
        // The entry for m1 has no data because the server's copy is the row in mark itself, put
        // there below. The entry for m2 carries its own text.
        context.execute(u"INSERT INTO qs_row VALUES ('school:SA', 'mark', 'm1', 3, NULL, 10), ('school:SA', 'mark', "
                        "'m2', 4, '{\"score\":2}', 20)"_s);
        context.put(u"mark"_s, u"m1"_s, QJsonObject {{u"school_id"_s, u"SA"_s}, {u"score"_s, 1}});
    }));
    local::DownloadState state(db);
    async::runTask(state.setUp());
    QVERIFY(value(u"SELECT sql AS v FROM sqlite_master WHERE name = 'qs_row'"_s).contains(u"WITHOUT ROWID"_s));
    // A text primary key on an ordinary table brings an automatic index that is listed here too,
    // so 0 means that it and the bucket index are both gone.
    QCOMPARE(value(u"SELECT COUNT(*) AS v FROM sqlite_master WHERE type = 'index' AND tbl_name = 'qs_row'"_s), u"0"_s);
    // Checks that operation numbers and checksums came across unchanged: m1 with 3 and 10, m2 with
    // 4 and 20.
    QCOMPARE(value(u"SELECT group_concat(row_id || ':' || op_id || ':' || crc, ' ') AS v FROM (SELECT * FROM qs_row "
                   "ORDER BY row_id)"_s),
        u"m1:3:10 m2:4:20"_s);
    const auto cursors = async::runTask(state.cursors());
    // The cursor survives the change of key, so this file goes on from 7, unlike the older layout
    // in the test before.
    QCOMPARE(cursors.value(u"school:SA"_s), qint64(7));
    // A local write to m1 saves the server's copy into its entry first.
    async::runTask(db.execute(u"UPDATE mark SET score = 5 WHERE id = 'm1'"_s));
    // The entry held NULL before the update. It now has score 1, the value from before the local
    // write, and not the new 5.
    QVERIFY(value(u"SELECT data AS v FROM qs_row WHERE row_id = 'm1'"_s).contains(u"\"score\":1"_s));
}

QTEST_GUILESS_MAIN(TestSyncClient)
#include "test_sync_client.moc"
