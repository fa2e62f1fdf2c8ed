/*
 * Checks that a watched query delivers its first result by itself and then runs again once for a
 * committed change of a table it reads or is told to follow. A test starts a query with watch(),
 * waits for the first result with a signal spy, makes a change, and then counts the signals.
 * Waiting for that first result is part of the method: a change made earlier could be taken in by
 * the first run and would not show as a re-run. Where a further signal would be wrong, settle()
 * comes before the count, so that a late one has a chance to arrive.
 */
#include "local_store_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::local;
using namespace quillora::local::testing;

namespace {

enum class Change {
    insertMark, // one committed insert into mark
    threeMarksInOneTx, // three inserts into mark in one write transaction
    rolledBackMarks, // inserts into mark, rolled back
    failedInsertOfMarks, // one statement inserting two marks, the second refused
    downloadOfMarks, // an applied download of three marks
    insertSubject, // a table the statement does not read
    insertGroupLevel, // the trigger table of the case
    localOnlyWrite, // a local-only table
    markThenSubject, // an insert into mark, its re-run, then an insert into a table the statement does not read
};

} // namespace

// Qt needs this macro at global scope, so the unnamed namespace closes before it and opens again
// below. It lets a Change travel through the QVariant-based columns that QTest::addColumn and
// QFETCH use.
Q_DECLARE_METATYPE(Change)

namespace {

// Each change has finished, or has failed as intended, when this returns. The ids are fixed, so
// making the same inserting change twice on one database would break the primary key of m1, s1, g1
// or k1.
void makeChange(Database& db, Change change)
{
    switch (change) {
    case Change::insertMark:
        run(db.execute(u"INSERT INTO mark (id, score) VALUES ('m1', 12)"_s));
        break;
    case Change::threeMarksInOneTx:
        // The three inserts share one coroutine and so one commit, which is why the case expects
        // one re-run and not three.
        run(db.writeTransaction([](WriteContext& tx) -> QCoro::Task<> {
            for (const auto& id : {u"m1"_s, u"m2"_s, u"m3"_s}) {
                // A named local lives in the coroutine frame, so the parameters last until the
                // awaited statement has finished.
                const Params params {id};
                co_await tx.execute(u"INSERT INTO mark (id, score) VALUES (?, 12)"_s, params);
            }
        }));
        break;
    case Change::rolledBackMarks:
        try {
            run(db.writeTransaction([](WriteContext& tx) -> QCoro::Task<> {
                co_await tx.execute(u"INSERT INTO mark (id, score) VALUES ('m1', 12)"_s);
                // The exception is thrown after the insert, so that there is a write to undo. It
                // comes back out of run() and is swallowed below, because the rollback is the
                // wanted outcome.
                throw std::runtime_error("rolled back");
            }));
        } catch (const std::runtime_error&) {
        }
        break;
    case Change::failedInsertOfMarks:
        // Both rows carry the id m1, so the second breaks the primary key and SQLite undoes the
        // whole statement, the first row included. If nothing is thrown, the macro records the
        // failure and returns from makeChange only; the calling test goes on.
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError, run(db.execute(u"INSERT INTO mark (id, score) VALUES ('m1', 1), ('m1', 2)"_s)));
        break;
    case Change::downloadOfMarks:
        // All three puts go into a single applyDownload call, so the case expects one re-run for
        // the three rows.
        run(db.applyDownload({{downloadPut(u"mark"_s, u"m1"_s, R"({"score":1})"),
            downloadPut(u"mark"_s, u"m2"_s, R"({"score":2})"), downloadPut(u"mark"_s, u"m3"_s, R"({"score":3})")}}));
        break;
    case Change::insertSubject:
        run(db.execute(u"INSERT INTO subject (id, name) VALUES ('s1', 'Maths')"_s));
        break;
    case Change::markThenSubject:
        makeChange(db, Change::insertMark);
        // The re-run for the mark must be over before the subject is inserted. Otherwise one
        // re-run could cover both writes, and a count of one would not show that the second write
        // was ignored.
        settle();
        makeChange(db, Change::insertSubject);
        break;
    case Change::insertGroupLevel:
        run(db.execute(u"INSERT INTO subject_group_level (id, level_id) VALUES ('g1', 'l1')"_s));
        break;
    case Change::localOnlyWrite:
        run(db.execute(u"INSERT INTO media_cache (id, cache_key) VALUES ('k1', 'b/p')"_s));
        break;
    }
}

} // namespace

class LiveQueryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function and each data row, so a case starts
    // with a new database and the fixed ids of makeChange cannot collide between cases.
    void init() { m_db = std::make_unique<TempDatabase>(); }
    void cleanup() { m_db.reset(); }

    void emitsTheResultAtOnce()
    {
        run((*m_db)->execute(u"INSERT INTO mark (id, score) VALUES ('m0', 7)"_s));
        auto query = (*m_db)->watch(u"SELECT id, score FROM mark WHERE score > ?"_s, {5});
        // The spy is connected after watch() has returned and must still see the first result, so
        // that result may not be delivered from inside watch().
        QSignalSpy results(query.get(), &LiveQuery::resultReady);
        QTRY_COMPARE(results.count(), 1);
        const auto rows = results.first().first().value<ResultSet>();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()[u"id"].toString(), u"m0"_s);
        // The query keeps the rows that the signal carried, so a late listener can read them
        // without waiting for another run.
        QCOMPARE(query->result(), rows);
    }

    void rerunsOncePerCommittedChangeOfWhatItReads_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("triggerTables");
        QTest::addColumn<Change>("change");
        // Counts the results after the first one, so 0 means that the change must go unnoticed.
        QTest::addColumn<int>("reruns");

        const QString marks = u"SELECT count(*) AS n FROM mark"_s;
        // The mark inserted by the case has no assessment_id, so it joins to nothing and this
        // result stays the same. A re-run is still expected: what counts is the table written, not
        // whether the rows differ.
        const QString joined = u"SELECT s.name, count(m.id) AS n FROM subject s LEFT JOIN assessment a ON a.id = s.id "
                               "LEFT JOIN mark m ON m.assessment_id = a.id GROUP BY s.id"_s;
        QTest::newRow("committed write of the read table") << marks << QStringList() << Change::insertMark << 1;
        QTest::newRow("three writes in one transaction") << marks << QStringList() << Change::threeMarksInOneTx << 1;
        QTest::newRow("rolled-back transaction") << marks << QStringList() << Change::rolledBackMarks << 0;
        QTest::newRow("failed statement") << marks << QStringList() << Change::failedInsertOfMarks << 0;
        QTest::newRow("applied download") << marks << QStringList() << Change::downloadOfMarks << 1;
        QTest::newRow("unrelated table") << marks << QStringList() << Change::insertSubject << 0;
        QTest::newRow("unrelated table after the read one") << marks << QStringList() << Change::markThenSubject << 1;
        QTest::newRow("local-only unrelated table") << marks << QStringList() << Change::localOnlyWrite << 0;
        QTest::newRow("joined table") << joined << QStringList() << Change::insertMark << 1;
        // The statement reads only mark; the write to subject_group_level re-runs it because the
        // table is named as a trigger.
        QTest::newRow("trigger table") << marks << QStringList {u"subject_group_level"_s} << Change::insertGroupLevel
                                       << 1;
        // Naming one extra table must not open the query to others: subject is neither read nor
        // named here.
        QTest::newRow("not a trigger table")
            << marks << QStringList {u"subject_group_level"_s} << Change::insertSubject << 0;
    }
    void rerunsOncePerCommittedChangeOfWhatItReads()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, triggerTables);
        QFETCH(Change, change);
        QFETCH(int, reruns);

        auto query = (*m_db)->watch(sql, {}, triggerTables);
        QSignalSpy results(query.get(), &LiveQuery::resultReady);
        // The change may come only after the first run, or that run could already include it and
        // the count would be one short.
        QTRY_COMPARE(results.count(), 1);
        makeChange(**m_db, change);
        // QTRY_COMPARE would stop at the first matching count and miss a surplus re-run that
        // arrives later, so the test lets things settle and then compares once.
        settle();
        // Three writes in one transaction must give 1 + 1 = 2 results in all, a rolled-back
        // transaction 1 + 0 = 1.
        QCOMPARE(results.count(), 1 + reruns);
        QVERIFY(!query->error());
    }

    void rerunSeesTheNewRows()
    {
        auto query = (*m_db)->watch(u"SELECT id FROM mark ORDER BY id"_s);
        QSignalSpy results(query.get(), &LiveQuery::resultReady);
        QTRY_COMPARE(results.count(), 1);
        makeChange(**m_db, Change::threeMarksInOneTx);
        QTRY_COMPARE(results.count(), 2);
        QCOMPARE(query->result().size(), 3);
        // With the rows ordered by id, m3 in last place shows that the last write of the
        // transaction is visible too.
        QCOMPARE(query->result().last()[u"id"].toString(), u"m3"_s);
    }

    // The writer caches its statements; a schema change made on the applier's connection makes SQLite prepare
    // them again on their next run, which must neither hide that write nor what the new schema makes it write.
    void writeAfterTheApplierChangedTheSchemaIsAnnounced_data()
    {
        QTest::addColumn<QString>("schemaChange");
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<QString>("watched");
        QTest::addColumn<int>("rows");

        const QString table = u"CREATE TABLE sync_note (id TEXT PRIMARY KEY)"_s;
        const QString index = u"CREATE INDEX sync_mark_score ON mark (score)"_s;
        // With this trigger an insert into mark also writes media_cache, a table that the text of
        // the insert does not name. The change must be announced for that table as well.
        const QString trigger = u"CREATE TRIGGER sync_mark_audit AFTER INSERT ON mark BEGIN "
                                "INSERT INTO media_cache (id, cache_key) VALUES (NEW.id, 'audit'); END"_s;
        // The expected rows follow from when the schema changes. Both m1 and m2 end up in mark,
        // giving 2, while media_cache gets only the audit row for m2, giving 1, because m1 was
        // written before the trigger existed.
        for (const bool inTransaction : {false, true}) {
            const char* const path = inTransaction ? "in a write transaction" : "with execute";
            QTest::addRow("new table, %s", path) << table << inTransaction << u"mark"_s << 2;
            QTest::addRow("new index, %s", path) << index << inTransaction << u"mark"_s << 2;
            QTest::addRow("new trigger, %s", path) << trigger << inTransaction << u"mark"_s << 2;
            QTest::addRow("table the new trigger writes, %s", path)
                << trigger << inTransaction << u"media_cache"_s << 1;
        }
    }
    void writeAfterTheApplierChangedTheSchemaIsAnnounced()
    {
        QFETCH(QString, schemaChange);
        QFETCH(bool, inTransaction);
        QFETCH(QString, watched);
        QFETCH(int, rows);

        const QString insert = u"INSERT INTO mark (id, score) VALUES (?, 12)"_s;
        // Both calls pass the same SQL text and differ only in the id, so the second one can meet
        // the statement that the first one left in the cache. The flag picks the path: execute on
        // its own, or a statement inside a write transaction.
        auto write = [&](const QString& id) {
            if (!inTransaction) {
                run((*m_db)->execute(insert, {id}));
                return;
            }
            run((*m_db)->writeTransaction([&insert, id](WriteContext& tx) -> QCoro::Task<> {
                const Params params {id};
                co_await tx.execute(insert, params);
            }));
        };
        write(u"m1"_s); // prepared and cached before the schema changes
        run((*m_db)->applierTransaction([&schemaChange](ApplierContext& context) { context.execute(schemaChange); }));

        auto query = (*m_db)->watch(u"SELECT id FROM "_s + watched);
        QSignalSpy results(query.get(), &LiveQuery::resultReady);
        QTRY_COMPARE(results.count(), 1);
        // Connected this late, the spy counts only the write of m2 and neither the first write nor
        // the schema change.
        QSignalSpy changes(m_db->db.get(), &Database::tablesChanged);
        write(u"m2"_s);
        // There is no waiting here: the announcement must already be out when the write returns.
        // With the trigger in place, mark and media_cache have to come in one signal, since the
        // count is 1 whichever of them is watched.
        QCOMPARE(changes.count(), 1);
        QVERIFY2(changes.first().first().value<QSet<QString>>().contains(watched), qPrintable(watched));
        QTRY_COMPARE(results.count(), 2);
        QCOMPARE(query->result().size(), rows);
    }

    void badStatementDeliversItsErrorOnTheStream()
    {
        // The table mark is given by hand, because a statement that cannot be prepared reads no
        // table that could lead to a re-run.
        auto query = (*m_db)->watch(u"SELECT missing FROM no_such_table"_s, {}, {u"mark"_s});
        QSignalSpy errors(query.get(), &LiveQuery::errorOccurred);
        QTRY_COMPARE(errors.count(), 1);
        QVERIFY(!query->hasResult());
        // Throwing the stored exception again is the way to reach its message. It needs a non-null
        // pointer, which the error signal awaited above stands for.
        try {
            std::rethrow_exception(query->error());
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().contains(u"no such table"), qPrintable(error.message()));
        }
        makeChange(**m_db, Change::insertMark); // a trigger table still re-runs it
        // The statement fails again on the re-run, and that failure has to be reported anew.
        QTRY_COMPARE(errors.count(), 2);
    }

    void watcherWhoseOwnerIsGoneStops()
    {
        int runs = 0;
        auto owner = std::make_unique<QObject>();
        // Ownership moves from the unique_ptr to the parent object set on the next line; keeping
        // both would delete the query twice.
        auto* query = (*m_db)->watch(u"SELECT count(*) AS n FROM mark"_s).release();
        query->setParent(owner.get());
        connect(query, &LiveQuery::resultReady, this, [&] { ++runs; });
        QTRY_COMPARE(runs, 1);
        // Deleting the owner deletes the query as its child, so the insert that follows must find
        // no watcher left.
        owner.reset();
        makeChange(**m_db, Change::insertMark);
        settle();
        QCOMPARE(runs, 1);

        // Gone before its first run.
        auto early = (*m_db)->watch(u"SELECT count(*) AS n FROM mark"_s);
        connect(early.get(), &LiveQuery::resultReady, this, [&] { ++runs; });
        // The query goes away before control returns to the event loop. Its first run may deliver
        // nothing, so the counter stays at the 1 left from the first half of the test.
        early.reset();
        settle();
        QCOMPARE(runs, 1);
    }

    void watcherOutlivingItsDatabaseStaysQuiet()
    {
        auto query = (*m_db)->watch(u"SELECT 1 AS one"_s);
        QSignalSpy results(query.get(), &LiveQuery::resultReady);
        QTRY_COMPARE(results.count(), 1);
        // The query is held by the test and now outlives the database. It must neither deliver nor
        // fail afterwards; the later reset in cleanup finds an empty pointer and does nothing.
        m_db.reset();
        settle();
        QCOMPARE(results.count(), 1);
    }

private:
    // One star gives the TempDatabase, whose arrow reaches the Database, so calls read
    // (*m_db)->watch(...); two stars give the Database itself, as makeChange takes it.
    std::unique_ptr<TempDatabase> m_db;
};

// Hands the new object over as a plain QObject, which the caller has to own, because the test
// class is declared only in this source file.
QObject* createLiveQueryTest()
{
    return new LiveQueryTest;
}

#include "test_live_query.moc"
