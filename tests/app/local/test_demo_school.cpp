/*
 * Checks the generated demo school without a server: that a seed reproduces it, that table sizes
 * follow from the requested numbers, and that the school year fits a given day. The last test
 * loads the whole result into a real local database through the download path, so columns and
 * value types are tested against the schema, and then searches for broken references with SQL.
 * Generated tables hold plain value lists, so a cell is found by its column's position in the
 * table's column list.
 */
#include "local_store_fixture.h"

#include "data/demo/demo_school.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::demo;
using namespace quillora::local;
using namespace quillora::local::testing;

namespace {

// Small enough to count by hand: 40 pupils in 4 classes make ten per class, from which the
// expected sizes below are worked out.
const SchoolSize small {
    .pupils = 40, .classes = 4, .subjects = 6, .sequences = 2, .attendanceDays = 3, .lessonsPerDay = 2};

// The table must exist in the school, since the pointer returned by the lookup is used directly.
qsizetype rows(const DemoSchool& school, QStringView table)
{
    return qsizetype(school.table(table)->rows.size());
}

} // namespace

class DemoSchoolTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Equal seeds must give equal rows in the same table order. For another seed, only the marks
    // and the school's id are required to differ, as some tables may well come out alike.
    void sameSeedSameSchool()
    {
        const auto a = generateSchool(small, 7);
        const auto b = generateSchool(small, 7);
        const auto c = generateSchool(small, 8);
        QCOMPARE(a.tables.size(), b.tables.size());
        // The table counts were compared just before, so the index is valid for both schools.
        for (std::size_t i = 0; i < a.tables.size(); ++i)
            QCOMPARE(a.tables[i].rows, b.tables[i].rows);
        QVERIFY(a.table(u"mark")->rows != c.table(u"mark")->rows);
        QVERIFY(a.schoolId != c.schoolId);
    }

    // The numbers are products of the request. For marks, ten pupils times 18 class offerings
    // times 2 sequences gives 360.
    void sizesFollowTheRequest()
    {
        const auto school = generateSchool(small);
        QCOMPARE(rows(school, u"student"), 40);
        QCOMPARE(rows(school, u"sub_class"), 4);
        QCOMPARE(rows(school, u"subject"), 6);
        QCOMPARE(rows(school, u"sequence"), 2);
        // Classes offer 6, 5, 4 and 3 subjects; ten pupils each; one mark per offering and sequence.
        QCOMPARE(rows(school, u"mark"), 10 * (6 + 5 + 4 + 3) * 2);
        // One row per pupil and day gives 120; the lesson registers below add the two lessons a
        // day and reach 240.
        QCOMPARE(rows(school, u"attendance_record"), 40 * 3);
        QCOMPARE(rows(school, u"class_attendance_record"), 40 * 3 * 2);
        // Two families: one with two children, one with one.
        QCOMPARE(rows(school, u"guardian_link"), 3);
    }

    // The school year is the one under way on the given day (it starts on 1 September); its terms follow each other
    // inside it from its first day to its last, and the current term is the one under way, the last once the year
    // is over.
    void theSchoolYearIsTheOneUnderWay_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("startsOn");
        QTest::addColumn<QString>("currentTerm");
        QTest::newRow("December") << QDate(2026, 12, 16) << u"2026/2027"_s << u"2026-09-01"_s << u"Term 1"_s;
        QTest::newRow("March") << QDate(2027, 3, 2) << u"2026/2027"_s << u"2026-09-01"_s << u"Term 2"_s;
        // The last day before a new year starts still belongs to the year that began in 2025, so a
        // change of calendar year alone does not move the label.
        QTest::newRow("the day before") << QDate(2026, 8, 31) << u"2025/2026"_s << u"2025-09-01"_s << u"Term 3"_s;
        QTest::newRow("the day before Christmas")
            << QDate(2026, 12, 24) << u"2026/2027"_s << u"2026-09-01"_s << u"Term 1"_s;
        QTest::newRow("May") << QDate(2027, 5, 20) << u"2026/2027"_s << u"2026-09-01"_s << u"Term 3"_s;
    }
    void theSchoolYearIsTheOneUnderWay()
    {
        QFETCH(QDate, today);
        QFETCH(QString, year);
        QFETCH(QString, startsOn);
        QFETCH(QString, currentTerm);
        SchoolSize size = small;
        // Replaces the two sequences of the small school. The day is set as well, so the result
        // does not depend on the date on which the test runs.
        size.sequences = 6;
        size.today = today;
        const auto school = generateSchool(size);
        const GeneratedTable* years = school.table(u"academic_year");
        QCOMPARE(years->rows.size(), std::size_t(1));
        QCOMPARE(years->rows.front()[years->columns.indexOf(u"label"_s)].toString(), year);
        QCOMPARE(years->rows.front()[years->columns.indexOf(u"starts_on"_s)].toString(), startsOn);
        const GeneratedTable* terms = school.table(u"term");
        // Dates are stored as ISO text. Text that does not parse gives an invalid QDate, which
        // then fails the comparisons below.
        const auto date = [](const QVariantList& row, const GeneratedTable* table, const QString& column) {
            return QDate::fromString(row[table->columns.indexOf(column)].toString(), Qt::ISODate);
        };
        const QDate yearStart = date(years->rows.front(), years, u"starts_on"_s);
        const QDate yearEnd = date(years->rows.front(), years, u"ends_on"_s);
        QStringList current;
        // Holds the day on which the next term must begin: first the start of the year, then the
        // day after the previous term's end. This also requires the rows to come in date order.
        QDate next = yearStart;
        for (const auto& row : terms->rows) {
            const QDate starts = date(row, terms, u"starts_on"_s);
            const QDate ends = date(row, terms, u"ends_on"_s);
            QCOMPARE(starts, next); // no gap, no overlap
            QVERIFY(starts < ends);
            next = ends.addDays(1);
            if (row[terms->columns.indexOf(u"is_current"_s)].toInt() == 1) {
                current << row[terms->columns.indexOf(u"name"_s)].toString();
                // Once the year is over, no term contains the day, so only the name of the current
                // term can be checked.
                if (today <= yearEnd)
                    QVERIFY2(starts <= today && today <= ends, qPrintable(starts.toString(Qt::ISODate)));
            }
        }
        // After the loop, next is one day past the last term, so one day is taken off before
        // comparing it with the year's end.
        QCOMPARE(next.addDays(-1), yearEnd);
        // Comparing the whole list also fails when no term or more than one is marked as current.
        QCOMPARE(current, QStringList {currentTerm});
    }

    // Every generated row fits its table, and every id it refers to exists.
    void rowsFitTheSchemaAndReferToExistingRows()
    {
        const auto school = generateSchool(small);
        TempDatabase db;
        DownloadBatch batch;
        for (const auto& table : school.tables) {
            const TableSpec* spec = appSchema().table(table.name);
            // A local-only table is no target for a download, so a generated table has to be one
            // that is synchronised.
            QVERIFY2(spec && !spec->localOnly, qPrintable(table.name));
            for (const auto& column : table.columns)
                QVERIFY2(spec->hasColumn(column), qPrintable(table.name + u'.' + column));
            for (const auto& row : table.rows) {
                QCOMPARE(row.size(), table.columns.size());
                // The first column is taken as the row's id, so the generator must put it first in
                // every table.
                batch.ops.push_back(downloadPut(table.name, row.first().toString(), rowJson(table, row)));
            }
        }
        // Operations on tables the applier does not accept are not counted as puts, so equal
        // numbers show that no generated row was passed over.
        QCOMPARE(run(db->applyDownload(batch)).puts, school.rowCount());
        // Each inner query counts rows whose reference finds no target, and the sum must be zero.
        // Against a filled table, a NULL reference is not counted, because NOT IN then yields
        // NULL.
        const auto dangling = run(db->get(
            u"SELECT (SELECT count(*) FROM mark WHERE assessment_id NOT IN (SELECT id FROM assessment)) "
            "+ (SELECT count(*) FROM mark WHERE student_id NOT IN (SELECT id FROM student)) "
            "+ (SELECT count(*) FROM assessment WHERE subject_offering_id NOT IN (SELECT id FROM subject_offering)) "
            "+ (SELECT count(*) FROM student WHERE current_sub_class_id NOT IN (SELECT id FROM sub_class)) "
            "+ (SELECT count(*) FROM class_attendance_record WHERE subject_id NOT IN (SELECT id FROM subject)) "
            "+ (SELECT count(*) FROM guardian_link WHERE student_id NOT IN (SELECT id FROM student)) "
            "+ (SELECT count(*) FROM guardian_link WHERE guardian_person_id NOT IN (SELECT id FROM person)) AS n"_s));
        QCOMPARE(dangling[u"n"].toInt(), 0);
        // Asks for the storage type and not just the value: a score must be held as a real number
        // even if its JSON text is a whole number.
        const auto mark = run(db->get(u"SELECT typeof(score) AS t, version FROM mark LIMIT 1"_s));
        QCOMPARE(mark[u"t"].toString(), u"real"_s);
        QCOMPARE(mark[u"version"].toLongLong(), 0);
    }
};

// Returns a new test object without a parent, so the caller is responsible for it.
QObject* createDemoSchoolTest()
{
    return new DemoSchoolTest;
}

#include "test_demo_school.moc"
