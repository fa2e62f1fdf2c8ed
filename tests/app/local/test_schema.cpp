#include "local_store_fixture.h"

#include "data/local/database.h"

#include <QMap>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::local;
using namespace quillora::local::testing;

namespace {

// Gives one text per column in table order, such as "id TEXT pk". SQLite reports pk as the
// position within the primary key, with 0 for other columns, so any non-zero value counts. A table
// that does not exist gives an empty list.
QStringList describeColumns(Database& db, const QString& table)
{
    QStringList columns;
    for (const auto& row : run(db.getAll(u"SELECT name, type, pk FROM pragma_table_info(?)"_s, {table})))
        columns.append(
            row[u"name"].toString() + u' ' + row[u"type"].toString() + (row[u"pk"].toInt() ? u" pk"_s : u""_s));
    return columns;
}

QStringList expectedColumns(const TableSpec& table)
{
    // The columns of a TableSpec leave out id, so it is put in front by hand. The order matters,
    // because the lists are compared element by element.
    QStringList columns {u"id TEXT pk"_s};
    for (const auto& column : table.columns)
        columns.append(column.name + u' ' + sqlTypeName(column.type));
    return columns;
}

// Gives each index as name(columns), for example "mark_assessment(assessment_id)", sorted by name.
// The origin 'c' keeps those made by CREATE INDEX and drops the ones SQLite adds by itself for a
// primary key.
QStringList declaredIndexes(Database& db, const QString& table)
{
    QStringList indexes;
    const auto rows
        = run(db.getAll(u"SELECT il.name, (SELECT group_concat(name, ',') FROM pragma_index_info(il.name)) "
                        "AS columns FROM pragma_index_list(?) AS il WHERE il.origin = 'c' ORDER BY il.name"_s,
            {table}));
    for (const auto& row : rows)
        indexes.append(row[u"name"].toString() + u'(' + row[u"columns"].toString() + u')');
    return indexes;
}

} // namespace

class SchemaTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once for the whole class, unlike init, so the row per table below does not cost a new
    // database each time. A test that writes must not use this one.
    void initTestCase() { m_db = std::make_unique<TempDatabase>(); }
    void cleanupTestCase() { m_db.reset(); }

    void constantListsTheTablesInOrder()
    {
        const auto& tables = appSchema().tables;
        QCOMPARE(tables.size(), std::size_t(63));
        QCOMPARE(tables.front().name, u"school"_s);
        QCOMPARE(tables.back().name, u"conversation_invite"_s);
        QStringList localOnly;
        for (const auto& table : tables) {
            if (table.localOnly)
                localOnly.append(table.name);
        }
        QCOMPARE(
            localOnly, (QStringList {u"app_meta"_s, u"sync_failure"_s, u"media_cache"_s, u"media_upload_queue"_s}));
        // Here id is part of the list, whereas the columns of the TableSpec do not contain it.
        QCOMPARE(appSchema().table(u"mark")->columnNames(),
            (QStringList {u"id"_s, u"school_id"_s, u"assessment_id"_s, u"student_id"_s, u"score"_s, u"remark"_s,
                u"created_at"_s, u"updated_at"_s, u"last_synced_at"_s, u"version"_s}));
        QCOMPARE(appSchema().table(u"mark")->column(u"score")->type, ColumnType::real);
        // An unknown name gives a result that tests as false, so callers have to check before they
        // use it.
        QVERIFY(!appSchema().table(u"no_such_table"));
    }

    void tableHasExactlyItsColumnsAfterOpening_data()
    {
        QTest::addColumn<QString>("table");
        // One data row per table lets a failure name the table that differs, and the remaining
        // tables are still checked.
        for (const auto& table : appSchema().tables)
            QTest::newRow(qPrintable(table.name)) << table.name;
    }
    void tableHasExactlyItsColumnsAfterOpening()
    {
        QFETCH(QString, table);
        QCOMPARE(describeColumns(**m_db, table), expectedColumns(*appSchema().table(table)));
    }

    void selectingAnUndeclaredColumnFails_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("school") << u"SELECT logo_path FROM school"_s;
        QTest::newRow("mark") << u"SELECT grade FROM mark"_s;
        QTest::newRow("app_meta") << u"SELECT value FROM app_meta"_s;
        // Not all tables carry the same bookkeeping columns, which this case and the next pin
        // down.
        QTest::newRow("audit_log without standard columns") << u"SELECT updated_at FROM audit_log"_s;
        QTest::newRow("library_material without last_synced_at") << u"SELECT last_synced_at FROM library_material"_s;
    }
    void selectingAnUndeclaredColumnFails()
    {
        QFETCH(QString, sql);
        try {
            run((*m_db)->getAll(sql));
            // QFAIL records the failure and returns, so a statement that wrongly succeeds does not
            // reach the handler below.
            QFAIL("the statement ran");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().startsWith(u"no such column"), qPrintable(error.message()));
        }
    }

    void declaredIndexesAreCreated()
    {
        const QMap<QString, QStringList> expected {
            {u"class_attendance_record"_s,
                {u"class_att_class_date(sub_class_id,on_date)"_s, u"class_att_student(student_id)"_s}},
            {u"attendance_record"_s,
                {u"attendance_school_class_status(school_id,sub_class_id,status)"_s,
                    u"attendance_student_date(student_id,on_date,status)"_s}},
            {u"payment_allocation"_s, {u"payment_allocation_charge(charge_id,amount)"_s}},
            {u"student_fee_charge"_s, {u"fee_charge_school(school_id)"_s}},
            {u"student"_s, {u"student_current_class(current_sub_class_id)"_s}},
            {u"assessment"_s, {u"assessment_offering_sequence(subject_offering_id,sequence_id)"_s}},
            {u"mark"_s, {u"mark_assessment(assessment_id)"_s}},
            {u"message"_s, {u"message_conversation_sent(conversation_id,sent_at)"_s}},
            {u"conversation_member"_s, {u"conversation_member_conversation(conversation_id)"_s}},
        };
        // The loop runs over all tables and not just the listed ones. For a table missing from the
        // map, value() gives an empty list, so an undeclared index fails the test too. The lists
        // above must be in name order, as declaredIndexes sorts them.
        for (const auto& table : appSchema().tables)
            QCOMPARE(declaredIndexes(**m_db, table.name), expected.value(table.name));
    }

    void openedInWalMode()
    {
        QCOMPARE(run((*m_db)->get(u"PRAGMA journal_mode"_s))[u"journal_mode"].toString(), u"wal"_s);
    }

    // A later layout of a table (a column gone, one added, one changing type) rebuilds it on the next opening,
    // keeping the values of the columns both layouts share; the queue triggers follow the new layout.
    void reopeningWithAChangedTableKeepsSharedColumns()
    {
        TempDatabase file;
        run(file->execute(
            u"INSERT INTO level (id, school_id, name, order_index, version) VALUES ('l1', 's1', 'Form 1', 3, 0)"_s));
        // This index is not part of the schema, so it must be gone after the rebuild, as the empty
        // list below checks.
        run(file->execute(u"CREATE INDEX level_by_name ON level (name)"_s));

        Schema changed = appSchema();
        // This refers into the copied schema, so the edits below reach what reopen() is given, and
        // it also serves as the expected layout afterwards.
        auto& level = *std::find_if(
            changed.tables.begin(), changed.tables.end(), [](const TableSpec& t) { return t.name == u"level"; });
        level.columns.erase(std::find_if(level.columns.begin(), level.columns.end(),
            [](const ColumnSpec& c) { return c.name == u"is_exam_class"; }));
        // Added at the end, since the comparison below also checks the column order.
        level.columns.push_back({u"colour"_s, ColumnType::text});
        file.reopen(changed);

        QCOMPARE(describeColumns(*file, u"level"_s), expectedColumns(level));
        QCOMPARE(declaredIndexes(*file, u"level"_s), QStringList());
        const Row row = run(file->get(u"SELECT * FROM level WHERE id = 'l1'"_s));
        QCOMPARE(row[u"name"].toString(), u"Form 1"_s);
        QCOMPARE(row[u"order_index"].toLongLong(), 3);
        // The new column has no earlier value to take over, so the old row holds null there.
        QVERIFY(row[u"colour"].isNull());
        run(file->execute(u"UPDATE level SET colour = 'red' WHERE id = 'l1'"_s));
        // Having colour in the data shows that the trigger knows the new column. The insert at the
        // start was queued as well, hence the last row is taken.
        QCOMPARE(queueRows(*file).last().second,
            u"{\"op\":\"PATCH\",\"id\":\"l1\",\"type\":\"level\",\"data\":{\"colour\":\"red\"}}"_s);
    }

private:
    std::unique_ptr<TempDatabase> m_db;
};

QObject* createSchemaTest()
{
    return new SchemaTest;
}

#include "test_schema.moc"
