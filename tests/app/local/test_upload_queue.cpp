/*
 * Checks what writes leave in the upload queue, the table ps_crud, and how that queue is read and
 * emptied. Each test starts with one mark, m0, brought in by a download, which itself must queue
 * nothing. A write to a synced table then adds a JSON entry holding the operation, the row id, the
 * table and the data, under the id of its transaction. The tests look at these entries directly
 * through describeQueue, or take them transaction by transaction with getNextCrudTransaction() and
 * remove them with complete().
 */
#include "local_store_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::local;
using namespace quillora::local::testing;

namespace {

// Markers among the statements of a case.
const QString rollBack = u"<roll back>"_s;
// Has to be the only entry of its transaction, since the whole list is compared with it; among
// other statements it would be run as SQL.
const QString download = u"<download>"_s;

// Runs one transaction of a case: a single statement on its own, several in one write transaction.
void runTransaction(Database& db, const QStringList& statements)
{
    if (statements == QStringList {download}) {
        // Puts a new mark and removes the existing one, so both kinds of download operation are
        // shown to stay out of the queue.
        run(db.applyDownload({{downloadPut(u"mark"_s, u"m9"_s, R"({"school_id":"s1","score":9})"),
            {DownloadOp::Kind::remove, u"mark"_s, u"m0"_s, {}}}}));
        return;
    }
    // A lone statement goes through execute and several go through writeTransaction, so the cases
    // cover both ways of writing. For the same reason the roll-back marker needs a statement
    // beside it.
    if (statements.size() == 1) {
        run(db.execute(statements.first()));
        return;
    }
    try {
        run(db.writeTransaction([&](WriteContext& tx) -> QCoro::Task<> {
            for (const auto& sql : statements) {
                // Throwing ends the coroutine at this point: the statements before it are undone
                // and those after it do not run. The handler below swallows the exception so that
                // the next transaction of the case can follow.
                if (sql == rollBack)
                    throw std::runtime_error("rolled back");
                co_await tx.execute(sql);
            }
        }));
    } catch (const std::runtime_error&) {
    }
}

// The queue as "<n>|<data>", where n numbers the distinct transaction ids in queue order.
QStringList describeQueue(Database& db)
{
    QStringList rows;
    // Real transaction ids are not known beforehand, so they are replaced by their place in this
    // list: ids 7, 7, 9 would show as 1, 1, 2.
    QList<qint64> transactions;
    for (const auto& [txId, data] : queueRows(db)) {
        if (!transactions.contains(txId)) {
            // The place numbers would hide ids that fall, so such a case adds a text row that no
            // expected queue contains and the comparison fails.
            if (!transactions.isEmpty() && txId < transactions.last())
                rows.append(u"transaction ids go down"_s);
            transactions.append(txId);
        }
        rows.append(QString::number(transactions.indexOf(txId) + 1) + u'|' + data);
    }
    return rows;
}

} // namespace

class UploadQueueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        // The download gives the cases a row to change without a queue entry of its own; a plain
        // insert would add a PUT to each expected queue.
        run((*m_db)->applyDownload(
            {{downloadPut(u"mark"_s, u"m0"_s, R"({"school_id":"s1","score":10,"remark":"ok","version":1})")}}));
    }
    void cleanup() { m_db.reset(); }

    void writeLeavesQueueRows_data()
    {
        // Each inner list is one transaction, and they run in order.
        QTest::addColumn<QList<QStringList>>("transactions");
        QTest::addColumn<QStringList>("queue");

        const QString insertClass
            = u"INSERT INTO sub_class (id, school_id, name, version) VALUES ('c1', 's1', 'A', 0)"_s;
        // The id stands beside the data and not in it, and the null remark is left out, as are
        // columns that the statement does not name.
        QTest::newRow("insert: the row without id and nulls")
            << QList<QStringList> {{u"INSERT INTO mark (id, school_id, student_id, score, remark, version) "
                                    "VALUES ('m1', 's1', 'p1', 12.5, NULL, 0)"_s}}
            << QStringList {u"1|{\"op\":\"PUT\",\"id\":\"m1\",\"type\":\"mark\",\"data\":{\"school_id\":\"s1\","
                            "\"student_id\":\"p1\",\"score\":12.5,\"version\":0}}"_s};
        // The school_id is set to the s1 it already has and so drops out. The remark goes from
        // "ok" to null and has to appear as null, since leaving it out would mean it did not
        // change.
        QTest::newRow("update of two columns: only those, a cleared one as null")
            << QList<QStringList> {{u"UPDATE mark SET score = 14.5, remark = NULL, school_id = 's1' WHERE id = 'm0'"_s}}
            << QStringList {
                   u"1|{\"op\":\"PATCH\",\"id\":\"m0\",\"type\":\"mark\",\"data\":{\"score\":14.5,\"remark\":null}}"_s};
        // The score is already 10, so no column differs and no entry may appear, not even one with
        // empty data.
        QTest::newRow("update that changes nothing")
            << QList<QStringList> {{u"UPDATE mark SET score = 10 WHERE id = 'm0'"_s}} << QStringList {};
        QTest::newRow("delete: no data") << QList<QStringList> {{u"DELETE FROM mark WHERE id = 'm0'"_s}}
                                         << QStringList {u"1|{\"op\":\"DELETE\",\"id\":\"m0\",\"type\":\"mark\"}"_s};
        // All three entries begin with 1, as they share a transaction, and they stand in the order
        // of the statements.
        QTest::newRow("three statements in one transaction")
            << QList<QStringList> {{insertClass, u"UPDATE mark SET remark = 'x' WHERE id = 'm0'"_s,
                   u"DELETE FROM mark WHERE id = 'm0'"_s}}
            << QStringList {
                   u"1|{\"op\":\"PUT\",\"id\":\"c1\",\"type\":\"sub_class\",\"data\":{\"school_id\":\"s1\",\"name\":\"A\",\"version\":0}}"_s,
                   u"1|{\"op\":\"PATCH\",\"id\":\"m0\",\"type\":\"mark\",\"data\":{\"remark\":\"x\"}}"_s,
                   u"1|{\"op\":\"DELETE\",\"id\":\"m0\",\"type\":\"mark\"}"_s};
        QTest::newRow("two transactions, two ids")
            << QList<QStringList> {{insertClass}, {u"DELETE FROM sub_class WHERE id = 'c1'"_s}}
            << QStringList {
                   u"1|{\"op\":\"PUT\",\"id\":\"c1\",\"type\":\"sub_class\",\"data\":{\"school_id\":\"s1\",\"name\":\"A\",\"version\":0}}"_s,
                   u"2|{\"op\":\"DELETE\",\"id\":\"c1\",\"type\":\"sub_class\"}"_s};
        QTest::newRow("rolled-back transaction")
            << QList<QStringList> {{insertClass, u"DELETE FROM mark"_s, rollBack}} << QStringList {};
        // The undone transaction leaves no entry, so the delete is the first one in the queue and
        // gets number 1.
        QTest::newRow("rolled back, then a write")
            << QList<QStringList> {{insertClass, rollBack}, {u"DELETE FROM mark WHERE id = 'm0'"_s}}
            << QStringList {u"1|{\"op\":\"DELETE\",\"id\":\"m0\",\"type\":\"mark\"}"_s};
        QTest::newRow("local-only tables")
            << QList<QStringList> {{u"INSERT OR REPLACE INTO app_meta (id, k, v) VALUES ('owner', 'user_id', 'u1')"_s},
                   {u"INSERT INTO media_cache (id, cache_key, bytes) VALUES ('k', 'b/p.png', 10)"_s,
                       u"UPDATE media_cache SET pinned = 1"_s, u"DELETE FROM media_cache"_s}}
            << QStringList {};
        QTest::newRow("applied download") << QList<QStringList> {{download}} << QStringList {};
        // SQLite replaces a row by removing the old one and inserting the new one, yet only a PUT
        // may appear, without a DELETE before it. The old remark and version are gone, so the data
        // holds the score alone, written 11.0 because the column is of type real.
        QTest::newRow("insert or replace of an existing row is one put")
            << QList<QStringList> {{u"INSERT OR REPLACE INTO mark (id, score) VALUES ('m0', 11)"_s}}
            << QStringList {u"1|{\"op\":\"PUT\",\"id\":\"m0\",\"type\":\"mark\",\"data\":{\"score\":11.0}}"_s};
        // Here the conflict turns the insert into an update of the existing row, so the entry is a
        // PATCH with the changed score and the other values stay.
        QTest::newRow("upsert of an existing row is a patch")
            << QList<QStringList> {{u"INSERT INTO mark (id, score) VALUES ('m0', 11) "
                                    "ON CONFLICT(id) DO UPDATE SET score = excluded.score"_s}}
            << QStringList {u"1|{\"op\":\"PATCH\",\"id\":\"m0\",\"type\":\"mark\",\"data\":{\"score\":11.0}}"_s};
        // The quotes and the backslash get a backslash in front, while é stays as it is.
        QTest::newRow("text is escaped")
            << QList<QStringList> {{u"UPDATE mark SET remark = 'il a dit \"oui\" \\ é' WHERE id = 'm0'"_s}}
            << QStringList {
                   u"1|{\"op\":\"PATCH\",\"id\":\"m0\",\"type\":\"mark\",\"data\":{\"remark\":\"il a dit \\\"oui\\\" \\\\ é\"}}"_s};
    }
    void writeLeavesQueueRows()
    {
        QFETCH(QList<QStringList>, transactions);
        QFETCH(QStringList, queue);
        for (const auto& statements : transactions)
            runTransaction(**m_db, statements);
        QCOMPARE(describeQueue(**m_db), queue);
    }

    void changingARowIdIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(DatabaseError, run((*m_db)->execute(u"UPDATE mark SET id = 'm5' WHERE id = 'm0'"_s)));
        // The refused statement must not leave an entry behind either.
        QCOMPARE(describeQueue(**m_db), QStringList());
    }

    void transactionIdsKeepGrowingAcrossOpenings()
    {
        run((*m_db)->execute(u"DELETE FROM mark"_s));
        // Deleting m0 queues an entry, and its id is the mark that the next one has to pass.
        const qint64 first = queueRows(**m_db).first().first;
        m_db->reopen();
        run((*m_db)->execute(u"INSERT INTO mark (id) VALUES ('m1')"_s));
        // If the ids started again after a reopening, the new transaction could share an id with
        // one still waiting in the queue.
        QVERIFY(queueRows(**m_db).last().first > first);
    }

    void readerGivesTransactionsInOrderAndCompleteRemovesThem()
    {
        // Both statements share a transaction, and the delete below forms a second one. The reader
        // must keep them apart although they wait in the same table.
        runTransaction(**m_db,
            {u"INSERT INTO mark (id, score, version) VALUES ('m1', 12.5, 0)"_s,
                u"UPDATE mark SET remark = NULL, version = 2 WHERE id = 'm0'"_s});
        runTransaction(**m_db, {u"DELETE FROM mark WHERE id = 'm1'"_s});

        auto first = run((*m_db)->getNextCrudTransaction());
        QVERIFY(first);
        // The transaction id is copied from the result, as its real value cannot be known
        // beforehand.
        const std::vector<CrudEntry> expected {
            {1, first->transactionId(), UpdateType::put, u"mark"_s, u"m1"_s,
                QVariantMap {{u"score"_s, 12.5}, {u"version"_s, qlonglong(0)}}},
            {2, first->transactionId(), UpdateType::patch, u"mark"_s, u"m0"_s,
                QVariantMap {{u"remark"_s, QVariant::fromValue(nullptr)}, {u"version"_s, qlonglong(2)}}},
        };
        // The sizes are compared first because the loop indexes both lists by the same number.
        QCOMPARE(first->crud().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto& entry = first->crud()[i];
            QCOMPARE(entry.op, expected[i].op);
            QCOMPARE(entry.id, expected[i].id);
            QCOMPARE(entry.table, expected[i].table);
            QCOMPARE(entry.opData->keys(), expected[i].opData->keys());
            for (const auto& key : entry.opData->keys()) {
                // A cleared column is present with a null value, so the key is compared above and
                // the null state here. Numbers are compared as doubles, since the stored integer
                // type may differ from the one in the expected map.
                QCOMPARE(entry.opData->value(key).isNull(), expected[i].opData->value(key).isNull());
                if (!expected[i].opData->value(key).isNull())
                    QCOMPARE(entry.opData->value(key).toDouble(), expected[i].opData->value(key).toDouble());
            }
        }
        // The comparison as doubles does not show how the value reads as an integer, so the
        // version is checked once more that way.
        QCOMPARE(first->crud()[1].opData->value(u"version"_s).toLongLong(), 2);

        // Only after this does the next call give the second transaction.
        run(first->complete());
        auto second = run((*m_db)->getNextCrudTransaction());
        QVERIFY(second);
        QVERIFY(second->transactionId() > first->transactionId());
        QCOMPARE(second->crud().size(), std::size_t(1));
        QCOMPARE(second->crud().front().op, UpdateType::delete_);
        // A delete carries no data at all, which differs from an empty map, so readers have to
        // test opData before using it.
        QVERIFY(!second->crud().front().opData);
        QCOMPARE(updateTypeName(second->crud().front().op), u"delete"_s);
        run(second->complete());
        // An empty queue gives a result that tests as false and does not throw.
        QVERIFY(!run((*m_db)->getNextCrudTransaction()));
        QCOMPARE(run((*m_db)->get(u"SELECT COUNT(*) AS n FROM ps_crud"_s))[u"n"].toInt(), 0);
    }

    void disconnectAndClearEmptiesSyncedTablesAndQueueOnly()
    {
        bool disconnected = false;
        (*m_db)->setDisconnectHandler([&]() -> QCoro::Task<> {
            disconnected = true;
            // This statement makes the lambda a coroutine, as its return type requires, although
            // it awaits nothing.
            co_return;
        });
        // The rows cover both kinds of table: sub_class is synced, as is mark with m0, while
        // app_meta and sync_failure are local only.
        run((*m_db)->execute(u"INSERT INTO sub_class (id, name) VALUES ('c1', 'A')"_s));
        run((*m_db)->execute(u"INSERT INTO app_meta (id, k, v) VALUES ('owner', 'user_id', 'u1')"_s));
        run((*m_db)->execute(u"INSERT INTO sync_failure (id, table_name) VALUES ('f1', 'mark')"_s));
        run((*m_db)->disconnectAndClear());
        QVERIFY(disconnected);
        const auto count = [&](const QString& table) {
            return run((*m_db)->get(u"SELECT count(*) AS n FROM "_s + table))[u"n"].toInt();
        };
        QCOMPARE(count(u"mark"_s), 0);
        QCOMPARE(count(u"sub_class"_s), 0);
        // Emptying the synced tables deletes rows, and those deletes must not be queued, or they
        // would go out as if the user had removed the data.
        QCOMPARE(count(u"ps_crud"_s), 0);
        QCOMPARE(count(u"app_meta"_s), 1);
        QCOMPARE(count(u"sync_failure"_s), 1);
        run((*m_db)->execute(u"INSERT INTO sub_class (id, name) VALUES ('c2', 'B')"_s));
        QCOMPARE(count(u"ps_crud"_s), 1); // queueing is back on

        // With this option the local-only tables are emptied as well, so the app_meta row that
        // survived the first call is now gone.
        run((*m_db)->disconnectAndClear({.clearLocalOnly = true}));
        QCOMPARE(count(u"app_meta"_s), 0);
    }

private:
    std::unique_ptr<TempDatabase> m_db;
};

QObject* createUploadQueueTest()
{
    return new UploadQueueTest;
}

#include "test_upload_queue.moc"
