/*
 * Exercises the database handle end to end on a real file: binding parameters, reading rows,
 * transactions, applying downloads and opening. Tests start tasks and drive them to their end with
 * run, which rethrows what a task throws, so errors are checked as ordinary exceptions. Local
 * writes go through execute or writeTransaction and are recorded in ps_crud, while downloaded rows
 * go through the applier and must leave that queue empty. The last test uses the process-wide
 * handle and has to put it back as it found it.
 */
#include "local_store_fixture.h"

#include "data/local/power_sync_db.h"

#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

using namespace Qt::StringLiterals;
using namespace quillora::local;
using namespace quillora::local::testing;

namespace {

// Suspends the calling coroutine until the timer fires and leaves the event loop running, so other
// tasks can proceed meanwhile. The timer lives in the coroutine's frame and is destroyed when the
// coroutine ends.
QCoro::Task<> sleep(int ms)
{
    QTimer timer;
    timer.start(ms);
    co_await timer;
}

} // namespace

class HandleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so each case starts with an empty
    // database; cleanup closes it and removes its folder.
    void init() { m_db = std::make_unique<TempDatabase>(); }
    void cleanup() { m_db.reset(); }

    void parametersBindByPositionOrNumber_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("expected");
        QTest::newRow("question marks in order")
            << u"SELECT ? || '-' || ? AS v"_s << QVariantList {u"a"_s, u"b"_s} << u"a-b"_s;
        // Two values fill three places, since ?1 refers to the same parameter both times.
        QTest::newRow("numbered, used twice")
            << u"SELECT ?1 || ?2 || ?1 AS v"_s << QVariantList {u"x"_s, u"y"_s} << u"xyx"_s;
        // A null QString and an empty one are different values here. This one reaches coalesce as
        // NULL and gives the fallback word; the empty one in the next case stays text, leaving
        // only the bar that is appended.
        QTest::newRow("null QString binds NULL")
            << u"SELECT coalesce(?, 'null') AS v"_s << QVariantList {QString()} << u"null"_s;
        QTest::newRow("empty QString is text")
            << u"SELECT coalesce(?, 'null') || '|' AS v"_s << QVariantList {u""_s} << u"|"_s;
        // The bare question mark becomes parameter 1, so ?1 reads the same value: its type
        // "integer" followed by 1.
        QTest::newRow("bool as integer") << u"SELECT typeof(?) || ?1 AS v"_s << QVariantList {true} << u"integer1"_s;
        QTest::newRow("date as text") << u"SELECT ? AS v"_s << QVariantList {QDate(2026, 3, 9)} << u"2026-03-09"_s;
    }
    void parametersBindByPositionOrNumber()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(QString, expected);
        QCOMPARE(run((*m_db)->get(sql, params))[u"v"].toString(), expected);
    }

    void wrongParameterCountFails_data()
    {
        QTest::addColumn<QVariantList>("params");
        QTest::newRow("too few") << QVariantList {1};
        QTest::newRow("too many") << QVariantList {1, 2, 3};
    }
    void wrongParameterCountFails()
    {
        QFETCH(QVariantList, params);
        // The statement takes two parameters. One value must not leave the second silently NULL,
        // and a third must not be silently ignored.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, run((*m_db)->getAll(u"SELECT ?1, ?2"_s, params)));
    }

    // Covers the value types a column can come back as, and two kinds of missing value: remark was
    // selected and holds NULL, while school_id is stored but was not part of the query.
    void rowsAreReadByColumnName()
    {
        run((*m_db)->execute(
            u"INSERT INTO mark (id, school_id, score, version, remark) VALUES ('m1', 's1', 12.5, 0, NULL)"_s));
        const Row row = run((*m_db)->get(u"SELECT id, score, version, remark FROM mark"_s));
        QCOMPARE(row[u"id"], QVariant(u"m1"_s));
        QCOMPARE(row[u"score"], QVariant(12.5));
        QCOMPARE(row[u"version"], QVariant(qlonglong(0)));
        QVERIFY(row[u"remark"].isNull());
        QVERIFY(!row[u"school_id"].isValid()); // not selected: reads as null
        QVERIFY(!row.contains(u"school_id"));
    }

    // The id is made inside the statement by uuid(), so RETURNING is how the caller learns it.
    void executeReturnsTheRowsOfReturning()
    {
        const auto rows = run((*m_db)->execute(
            u"INSERT INTO subject_group (id, school_id, name, version) VALUES (uuid(), ?, ?, 0) RETURNING id"_s,
            {u"s1"_s, u"Sciences"_s}));
        QCOMPARE(rows.size(), 1);
        const QString id = rows.first()[u"id"].toString();
        // The pattern is that of a random UUID in lower case: the third group starts with 4 and
        // the fourth with 8, 9, a or b.
        QVERIFY2(QRegularExpression(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s)
                     .match(id)
                     .hasMatch(),
            qPrintable(id));
        // Looks for the returned id in the queued JSON. Had uuid() been evaluated again for the
        // queue entry, the ids would differ and the count would be 0.
        QCOMPARE(run((*m_db)->get(
                     u"SELECT count(*) AS n FROM ps_crud WHERE data LIKE ?"_s, {u"%\"id\":\""_s + id + u"\"%"_s}))[u"n"]
                     .toInt(),
            1);
    }

    // The same query finds nothing in both calls: getOptional returns an empty optional, while get
    // treats a missing row as an error.
    void getFailsWithoutRowAndGetOptionalGivesNone()
    {
        QVERIFY(!run((*m_db)->getOptional(u"SELECT id FROM mark WHERE id = ?"_s, {u"none"_s})));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, run((*m_db)->get(u"SELECT id FROM mark WHERE id = ?"_s, {u"none"_s})));
    }

    void statementErrorsRise()
    {
        QVERIFY_THROWS_EXCEPTION(DatabaseError, run((*m_db)->execute(u"INSERT INTO no_such_table VALUES (1)"_s)));
        // Two statements in one string are refused as a whole, so the second cannot be dropped
        // without notice.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, run((*m_db)->execute(u"SELECT 1; SELECT 2"_s)));
        run((*m_db)->execute(u"INSERT INTO sub_class (id, name) VALUES ('c1', 'A')"_s));
        // Written as try and catch because the error code is inspected, not just the type. QFAIL
        // leaves the function if the insert goes through.
        try {
            run((*m_db)->execute(u"INSERT INTO sub_class (id, name) VALUES ('c1', 'B')"_s));
            QFAIL("a duplicate id was accepted");
        } catch (const DatabaseError& error) {
            QCOMPARE(error.code(), 19); // SQLITE_CONSTRAINT
        }
    }

    void writeTransactionCommitsOrRollsBackAsOne()
    {
        // Counts through the handle, outside any transaction, and so sees committed rows only.
        const auto count = [&] { return run((*m_db)->get(u"SELECT count(*) AS n FROM sub_class"_s))[u"n"].toInt(); };
        // The value the body returns becomes the result of writeTransaction. The count of 2 is
        // read before the commit, which shows that a transaction sees its own writes.
        const int inserted = run((*m_db)->writeTransaction([](WriteContext& tx) -> QCoro::Task<int> {
            co_await tx.execute(u"INSERT INTO sub_class (id, name) VALUES ('c1', 'A')"_s);
            co_await tx.execute(u"INSERT INTO sub_class (id, name) VALUES ('c2', 'B')"_s);
            const Row row = co_await tx.get(u"SELECT count(*) AS n FROM sub_class"_s);
            co_return row[u"n"].toInt();
        }));
        QCOMPARE(inserted, 2);
        QCOMPARE(count(), 2);

        // An exception from the body that has nothing to do with the database also undoes the
        // insert, and reaches the caller with its own type.
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error, run((*m_db)->writeTransaction([](WriteContext& tx) -> QCoro::Task<> {
                co_await tx.execute(u"INSERT INTO sub_class (id, name) VALUES ('c3', 'C')"_s);
                throw std::runtime_error("stop");
            })));
        QCOMPARE(count(), 2);
        // The insert of c4 succeeds and only the second one fails, on the id c1 that is already
        // there. The count stays at 2, so c4 was undone with it.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, run((*m_db)->writeTransaction([](WriteContext& tx) -> QCoro::Task<> {
            co_await tx.execute(u"INSERT INTO sub_class (id, name) VALUES ('c4', 'D')"_s);
            co_await tx.execute(u"INSERT INTO sub_class (id, name) VALUES ('c1', 'again')"_s);
        })));
        QCOMPARE(count(), 2);
    }

    // While a transaction waits on something else, other writes wait for it, and reads see only what is committed.
    void writesWaitForAnOpenTransaction()
    {
        QStringList order;
        // The task is kept but not awaited yet. It gets under way at once and stays open during
        // its pause, while the read and the other write below are issued.
        auto transaction = (*m_db)->writeTransaction([&](WriteContext& tx) -> QCoro::Task<> {
            co_await tx.execute(u"INSERT INTO sub_class (id, name) VALUES ('c1', 'first')"_s);
            order.append(u"tx wrote"_s);
            // Leaves time for the other write to overtake. If it did, "write" would stand before
            // "tx commits" in the order list.
            co_await sleep(30);
            order.append(u"tx commits"_s);
        });
        // This read completes without waiting for the commit and must not show the pending row c1.
        const auto seen = run((*m_db)->getAll(u"SELECT id FROM sub_class"_s));
        QCOMPARE(seen.size(), 0);
        // The coroutine reads its captures through the closure, so the closure outlives it.
        const auto update = [&]() -> QCoro::Task<> {
            // The update needs the row that the transaction inserts. Run too early, it would
            // change nothing and the name would remain "first" at the end.
            co_await (*m_db)->execute(u"UPDATE sub_class SET name = 'second' WHERE id = 'c1'"_s);
            order.append(u"write"_s);
        };
        auto write = update();
        // The later write is awaited first on purpose: it can only finish once the transaction has
        // committed, so the order list does not simply mirror the order of these two calls.
        run(std::move(write));
        run(std::move(transaction));
        QCOMPARE(order, (QStringList {u"tx wrote"_s, u"tx commits"_s, u"write"_s}));
        QCOMPARE(run((*m_db)->get(u"SELECT name FROM sub_class"_s))[u"name"].toString(), u"second"_s);
    }

    // A download is applied between two reads under the same lock. It must go through without
    // waiting for the reader, and the reader must not notice it.
    void readLockReadsOneSnapshot()
    {
        run((*m_db)->execute(u"INSERT INTO sub_class (id, name) VALUES ('c1', 'A')"_s));
        const DownloadBatch batch {{downloadPut(u"sub_class"_s, u"c2"_s, R"({"name":"B"})")}};
        // Packs both counts into one number, the first as tens and the second as units. 11 means
        // that one row was seen both times; 12 would mean the downloaded row had shown up halfway.
        const int seen = run((*m_db)->readLock([&](ReadContext& read) -> QCoro::Task<int> {
            const Row before = co_await read.get(u"SELECT count(*) AS n FROM sub_class"_s);
            co_await (*m_db)->applyDownload(batch);
            const Row after = co_await read.get(u"SELECT count(*) AS n FROM sub_class"_s);
            co_return before[u"n"].toInt() * 10 + after[u"n"].toInt();
        }));
        QCOMPARE(seen, 11);
        // Outside the lock, a new read sees the downloaded row as well.
        QCOMPARE(run((*m_db)->get(u"SELECT count(*) AS n FROM sub_class"_s))[u"n"].toInt(), 2);
    }

    // A downloaded row's values are bound straight from its JSON text, as the row was written: escapes undone
    // (surrogate pairs joined), whole numbers as integers however written, true and false as 1 and 0, objects and
    // arrays as their compact JSON text, absent and unknown members left out, and text that is no object a row of
    // NULLs.
    void applierBindsTheValuesTheRowTextHolds_data()
    {
        // The three expected columns are SQL literals as quote() writes them: text in single
        // quotes, integers bare, reals with a decimal point and a missing value as NULL.
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("score");
        QTest::newRow("plain") << QByteArray(R"({"remark":"plain","version":3,"score":12.5})") << u"'plain'"_s << u"3"_s
                               << u"12.5"_s;
        QTest::newRow("escapes") << QByteArray(
            "{\"remark\":\"\\u00e9t\\u00e9 \\ud83d\\ude00 \\\"q\\\" \\\\ \\/ \\t.\"}")
                                 << u"'\u00e9t\u00e9 \U0001F600 \"q\" \\ / \t.'"_s << u"NULL"_s << u"NULL"_s;
        // Half of a surrogate pair cannot be turned into a character, so the replacement character
        // takes its place and the text around it is kept.
        QTest::newRow("a lone surrogate")
            << QByteArray(R"({"remark":"a\ud83d b"})") << u"'a\uFFFD b'"_s << u"NULL"_s << u"NULL"_s;
        QTest::newRow("empty text, null, booleans")
            << QByteArray(R"({"remark":"","version":true,"score":null})") << u"''"_s << u"1"_s << u"NULL"_s;
        // The column's type still has its say after binding: false is bound as 0 and becomes the
        // text '0' in remark, and -0 becomes 0.0 in score, while 1e2 is stored as the integer 100.
        QTest::newRow("whole numbers however written")
            << QByteArray(R"( { "version" : 1e2 , "score" : -0 , "remark" : false } )") << u"'0'"_s << u"100"_s
            << u"0.0"_s;
        // Compact text also means sorted members: b stands before a in the input and after it in
        // the stored text. The array stays text even in the version column.
        QTest::newRow("an object and an array")
            << QByteArray(R"({"remark":{"b":1,"a":[1, 2]},"version":[3]})")
            << QString::fromLatin1(R"('{"a":[1,2],"b":1}')") << u"'[3]'"_s << u"NULL"_s;
        QTest::newRow("escaped member names, unknown members")
            << QByteArray(R"({"rem\u0061rk":"x","other":{"remark":"no"},"version":7.0})") << u"'x'"_s << u"7"_s
            << u"NULL"_s;
        // The text breaks off after a complete first member. That member is dropped too, so a
        // damaged row is not stored in part, though the row itself exists with its id.
        QTest::newRow("no object") << QByteArray(R"({"remark":"x","version":)") << u"NULL"_s << u"NULL"_s << u"NULL"_s;
    }

    void applierBindsTheValuesTheRowTextHolds()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, remark);
        QFETCH(QString, version);
        QFETCH(QString, score);
        run((*m_db)->applierTransaction([&row](ApplierContext& sync) { sync.put(u"mark"_s, u"m1"_s, row); }));
        // quote() reveals the storage type as well as the value, so the integer 3 and the text '3'
        // do not pass for one another.
        const Row stored = run((*m_db)->get(
            u"SELECT quote(remark) AS r, quote(version) AS v, quote(score) AS s FROM mark WHERE id = 'm1'"_s));
        QCOMPARE(stored[u"r"].toString(), remark);
        QCOMPARE(stored[u"v"].toString(), version);
        QCOMPARE(stored[u"s"].toString(), score);
    }

    // Runs puts, a repeated put, a removal and two operations that must be passed over in one
    // batch, and checks the counts, the surviving row and the queue.
    void applierUpsertsAndRemovesWithoutQueueing()
    {
        DownloadBatch batch {{
            downloadPut(u"mark"_s, u"m1"_s, R"({"school_id":"s1","score":12.5,"version":3,"unknown":1})"),
            downloadPut(u"mark"_s, u"m2"_s, R"({"score":8})"),
            downloadPut(u"mark"_s, u"m1"_s, R"({"school_id":"s1","score":13})"),
            {DownloadOp::Kind::remove, u"mark"_s, u"m2"_s, {}},
            downloadPut(u"app_meta"_s, u"owner"_s, R"({"k":"user_id","v":"u1"})"),
            downloadPut(u"no_such_table"_s, u"x"_s, R"({})"),
        }};
        // Three puts count, m1 twice and m2 once, with one removal. The two passed over are those
        // for app_meta and for the unknown table; they do not make the batch fail.
        QCOMPARE(run((*m_db)->applyDownload(batch)), (ApplyResult {3, 1, 2}));
        const auto rows = run((*m_db)->getAll(u"SELECT id, school_id, score, version FROM mark"_s));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()[u"score"], QVariant(13.0));
        // The first put of m1 set version to 3 and the second does not mention it, so the column
        // ends up NULL.
        QVERIFY(rows.first()[u"version"].isNull()); // a put replaces the whole row
        QCOMPARE(run((*m_db)->get(u"SELECT count(*) AS n FROM app_meta"_s))[u"n"].toInt(), 0);
        // Rows that came from the server must not be queued for upload, or they would be sent
        // straight back.
        QCOMPARE(queueRows(**m_db).size(), 0);
    }

    // The put runs before the exception, so the empty table shows that a download is stored as a
    // whole or not at all.
    void applierTransactionRollsBackOnFailure()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, run((*m_db)->applierTransaction([](ApplierContext& sync) {
            sync.put(u"mark"_s, u"m1"_s, R"({"score":1})");
            throw std::runtime_error("checksum mismatch");
        })));
        QCOMPARE(run((*m_db)->get(u"SELECT count(*) AS n FROM mark"_s))[u"n"].toInt(), 0);
    }

    void openingAnUnusableFileFails()
    {
        QTemporaryDir dir;
        // SQLite creates a missing file but no missing folders, so opening must fail. The
        // constructor does not report it; the error comes from waitForReady, and later queries
        // raise it too instead of waiting forever.
        Database db(dir.filePath(u"missing/folder/quillora.db"_s));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, run(db.waitForReady()));
        QVERIFY(!db.isReady());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, run(db.getAll(u"SELECT 1"_s)));
    }

    void processHandleIsAssignedOnce()
    {
        // Relies on no earlier test in this process having left the shared handle or the ready
        // flag set.
        QVERIFY(!powerSyncReady);
        QVERIFY_THROWS_EXCEPTION(DatabaseStateError, powerSyncDb->path());
        // Uses a second file in the same folder, as quillora.db is already open through m_db.
        auto db = std::make_shared<Database>(m_db->dir.filePath(u"other.db"_s));
        powerSyncDb = db;
        QCOMPARE(&*powerSyncDb, db.get());
        // A second assignment is refused even with a valid database, so code already using the
        // handle does not have it exchanged underneath.
        QVERIFY_THROWS_EXCEPTION(DatabaseStateError, powerSyncDb = std::make_shared<Database>(m_db->path()));
        run(powerSyncDb->waitForReady());
        powerSyncReady.set();
        QVERIFY(powerSyncReady);
        // Both objects are global to the process. Left set, they would make the first checks fail
        // on another run and keep the database open after its folder is gone.
        powerSyncDb.resetForTesting();
        powerSyncReady.resetForTesting();
    }

private:
    // Held by pointer so that init and cleanup can create and destroy it around each test; this is
    // why the tests write (*m_db)-> to reach the Database inside.
    std::unique_ptr<TempDatabase> m_db;
};

// Hands the test to the runner as a parentless QObject, which the caller then owns.
QObject* createHandleTest()
{
    return new HandleTest;
}

#include "test_handle.moc"
