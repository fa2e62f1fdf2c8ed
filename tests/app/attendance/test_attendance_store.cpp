// The daily register's rows: the register rule, completing a day, storing one status (also when two calls overlap),
// and the reads of a class's day, its totals and the school's day.
#include "attendance_fixture.h"

#include "core/async/run_task.h"
#include "features/attendance/data/attendance_repository.h"
#include "features/attendance/domain/attendance_status.h"
#include "features/attendance/presentation/attendance_print.h"
#include "l10n/catalogues.h"
#include "support/local_database_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::attendance;
using namespace attendance_test;
using classes_test::seed;
using classes_test::value;

namespace {

// The ids of Form 2B's roll in kSchool, in the order the expected strings below list them.
const QStringList kPupils {u"p1"_s, u"p2"_s, u"p3"_s};

// Turns the matching records into one string such as "p1:c2b:late p2:c2b:absent", sorted by pupil,
// so that a single comparison covers both content and count. The condition is pasted into the SQL
// as it stands, and the default "1" matches every record.
QString rows(const QString& where = u"1"_s)
{
    return value(u"SELECT group_concat(student_id || ':' || sub_class_id || ':' || status, ' ') FROM "
                 "(SELECT * FROM attendance_record WHERE "_s
        + where + u" ORDER BY student_id)"_s);
}

// PowerSync puts local writes into ps_crud and gives those of one transaction the same tx_id.
// Counting distinct ids shows how many transactions changed something; one that wrote nothing
// leaves no trace here.
QString queuedTransactions()
{
    return value(u"SELECT COUNT(DISTINCT tx_id) FROM ps_crud"_s);
}

} // namespace

// The rule, label and print functions are tested on plain values. Writes through the repository
// are run to their end and then read back with SQL of the test's own, so a mistake in the
// repository's reads cannot hide one in its writes.
class TestAttendanceStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The extra class without a name shows how a NULL name is read: as an empty string, sorted
    // before the named classes.
    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
        seed({u"INSERT INTO sub_class (id, school_id, name) VALUES ('cnull', 'S', NULL)"_s});
    }
    void cleanup() { m_database.reset(); }

    void registerForCompletesByMode_data()
    {
        // Every row uses the same marks, p2 late and a stranger absent, so only the pupils and the
        // mode vary. The mode travels as an int and is cast back in the test.
        QTest::addColumn<QStringList>("pupils");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no pupils") << QStringList {} << int(MarkingMode::markAbsentees) << QString();
        QTest::newRow("absentees") << kPupils << int(MarkingMode::markAbsentees) << u"p1=present p2=late p3=present"_s;
        QTest::newRow("presentees") << kPupils << int(MarkingMode::markPresentees) << u"p1=absent p2=late p3=absent"_s;
        // The result follows the order of the pupils, not of their ids: p3, p2, p3 gives p3 once,
        // at its first place, then p2.
        QTest::newRow("twice, and a stranger dropped")
            << QStringList {u"p3"_s, u"p2"_s, u"p3"_s} << int(MarkingMode::markAbsentees) << u"p3=present p2=late"_s;
    }
    // A pupil's own mark wins, so p2 stays late in both modes. The others get the mode's default:
    // present when absentees are marked, absent when presentees are. The stranger is not among the
    // pupils and drops out.
    void registerForCompletesByMode()
    {
        QFETCH(QStringList, pupils);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        const QMap<QString, QString> marked {{u"p2"_s, u"late"_s}, {u"stranger"_s, u"absent"_s}};
        QStringList shown;
        for (const auto& [id, status] : registerFor(marked, pupils, MarkingMode(mode)))
            shown << id + u'=' + status;
        QCOMPARE(shown.join(u' '), expected);
    }

    void labelsAndLettersFollowTheCatalogue()
    {
        const auto french = l10n::lookupAppLocalizations(QLocale(QLocale::French));
        const auto english = l10n::lookupAppLocalizations(QLocale(QLocale::English));
        QCOMPARE(attendanceStatusLetter(*english, u"late"_s), u"L"_s);
        QCOMPARE(attendanceStatusLetter(*french, u"late"_s), u"R"_s);
        QCOMPARE(attendanceStatusLabel(*french, u"excused"_s), u"Excusé"_s);
        // No status and an unknown one both read as "Not marked", so an unexpected value in the
        // database still gets a label.
        QCOMPARE(attendanceStatusLabel(*english, std::nullopt), u"Not marked"_s);
        QCOMPARE(attendanceStatusLabel(*english, u"odd"_s), u"Not marked"_s);
        QCOMPARE(attendanceRate(3, 1, 5), 80);
        QCOMPARE(attendanceRate(1, 0, 8), 13); // 12.5 away from zero
        // With no days there is nothing to divide by, and the rate is 0.
        QCOMPARE(attendanceRate(0, 0, 0), 0);
    }

    // The cells are joined with a bar between columns and a space between pupils. "Ada||||" is
    // thus a name followed by four empty columns: the blank sheet ignores Ada's late status. Its
    // widths 6, 1, 1, 1, 1 give the name six tenths of the line.
    void printedColumnsShareTheWidth_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<bool>("french");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QList<int>>("flex");
        QTest::addColumn<QString>("cells"); // of a late pupil and an unmarked one
        QTest::newRow("as taken") << int(RegisterSheet::asTaken) << false << QStringList {u"Student"_s, u"Status"_s}
                                  << QList<int> {4, 2} << u"Ada|Late Ben|Not marked"_s;
        QTest::newRow("as taken, French")
            << int(RegisterSheet::asTaken) << true << QStringList {u"Élève"_s, u"Statut"_s} << QList<int> {4, 2}
            << u"Ada|En retard Ben|Non marqué"_s;
        QTest::newRow("blank") << int(RegisterSheet::blank) << false
                               << QStringList {u"Student"_s, u"P"_s, u"A"_s, u"L"_s, u"E"_s}
                               << QList<int> {6, 1, 1, 1, 1} << u"Ada|||| Ben||||"_s;
        QTest::newRow("blank, French") << int(RegisterSheet::blank) << true
                                       << QStringList {u"Élève"_s, u"P"_s, u"A"_s, u"R"_s, u"E"_s}
                                       << QList<int> {6, 1, 1, 1, 1} << u"Ada|||| Ben||||"_s;
    }
    void printedColumnsShareTheWidth()
    {
        QFETCH(int, sheet);
        QFETCH(bool, french);
        QFETCH(QStringList, headers);
        QFETCH(QList<int>, flex);
        QFETCH(QString, cells);
        const auto texts = l10n::lookupAppLocalizations(QLocale(french ? QLocale::French : QLocale::English));
        const auto columns = registerPrintColumns(RegisterSheet(sheet), *texts);
        QStringList shownHeaders;
        QList<int> shownFlex;
        QStringList rows;
        for (const RegisterPrintRow& row : {RegisterPrintRow {u"Ada"_s, u"late"_s}, RegisterPrintRow {u"Ben"_s, {}}}) {
            QStringList line;
            for (const auto& column : columns)
                line << column.text(row);
            rows << line.join(u'|');
        }
        for (const auto& column : columns) {
            shownHeaders << column.header;
            shownFlex << column.flex;
            // The status column alone is flagged, as its cells are words that depend on the
            // language, while names do not. On a blank sheet no header equals the status title, so
            // the flag must be false throughout.
            QCOMPARE(column.printTranslated, column.header == texts->attendanceColStatus());
        }
        QCOMPARE(shownHeaders, headers);
        QCOMPARE(shownFlex, flex);
        QCOMPARE(rows.join(u' '), cells);
    }

    // The day is given as a map of exceptions: pupils missing from it count as present, and a row
    // is written only if its status differs from the stored one. The queue counts add up from step
    // to step.
    void markDayWritesOnlyWhatChanges()
    {
        const AttendanceRepository repository;
        // Every pupil already holds what the day gives them: nothing written, one empty transaction.
        seed({u"INSERT INTO attendance_record (id, school_id, student_id, sub_class_id, on_date, status) VALUES "
              "('a1', 'S', 'p1', 'old', '2025-03-04', 'present'), ('a2', 'S', 'p2', 'c2b', '2025-03-04', 'late'), "
              "('a3', 'S', 'p3', 'old', '2025-03-04', 'absent'), ('a4', 'S', 'p1', 'c2b', '2025-03-03', 'late')"_s});
        async::runTask(repository.markDay(
            u"2025-03-04"_s, {{u"p2"_s, u"late"_s}, {u"p3"_s, u"absent"_s}}, kPupils, u"S"_s, u"c2b"_s));
        // p1 is missing from the map and already stored as present, while p2 and p3 match their
        // entries. The differing class "old" is no reason to write. The zero also relies on seed()
        // leaving nothing in the queue.
        QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);
        // p3 stored absent and missing from the map becomes present in this class; p1 keeps the class it had.
        async::runTask(repository.markDay(u"2025-03-04"_s, {{u"p2"_s, u"late"_s}}, kPupils, u"S"_s, u"c2b"_s));
        // The class is replaced along with the status: p3 moves from old to c2b because its row
        // was written, p1 stays at old because it was not.
        QCOMPARE(rows(u"on_date = '2025-03-04'"_s), u"p1:old:present p2:c2b:late p3:c2b:present"_s);
        QCOMPARE(queuedTransactions(), u"1"_s);
        // One queued row for three pupils shows that the two unchanged ones were skipped.
        QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud"_s), u"1"_s);
        // A day nobody marked: one row each, in one transaction; the earlier day is untouched.
        async::runTask(repository.markDay(u"2025-03-05"_s, {}, kPupils, u"S"_s, u"c2b"_s));
        QCOMPARE(rows(u"on_date = '2025-03-05'"_s), u"p1:c2b:present p2:c2b:present p3:c2b:present"_s);
        // One more than before, although three rows were inserted: the day is stored as a whole or
        // not at all.
        QCOMPARE(queuedTransactions(), u"2"_s);
        QCOMPARE(rows(u"on_date = '2025-03-03'"_s), u"p1:c2b:late"_s);
        // No pupils: nothing happens.
        async::runTask(repository.markDay(u"2025-03-06"_s, {}, {}, u"S"_s, u"c2b"_s));
        QCOMPARE(queuedTransactions(), u"2"_s);
    }

    // Unlike markDay, setStatus leaves the class of an existing row alone; the class passed in is
    // used when a row has to be created.
    void setStatusKeepsOneRowPerPupilAndDay()
    {
        const AttendanceRepository repository;
        seed({u"INSERT INTO attendance_record (id, school_id, student_id, sub_class_id, on_date, status) VALUES "
              "('a1', 'S', 'p1', 'old', '2025-03-04', 'present')"_s});
        // A row of another class is updated in place, class and school kept.
        async::runTask(repository.setStatus(u"2025-03-04"_s, u"S"_s, u"absent"_s, u"p1"_s, u"c2b"_s));
        QCOMPARE(rows(), u"p1:old:absent"_s);
        // Two quick taps on an unmarked pupil, both started before either ends: one row, the last status.
        auto first = repository.setStatus(u"2025-03-04"_s, u"S"_s, u"late"_s, u"p2"_s, u"c2b"_s);
        // Were both calls to look for a row before either had written one, both would insert and
        // rows() would list p2 twice. The expected single row ends as excused, so the calls also
        // have to take effect in the order they were made.
        auto second = repository.setStatus(u"2025-03-04"_s, u"S"_s, u"excused"_s, u"p2"_s, u"c2b"_s);
        async::runTask(std::move(first));
        async::runTask(std::move(second));
        QCOMPARE(rows(u"student_id = 'p2'"_s), u"p2:c2b:excused"_s);
        // The row was inserted and then updated, yet its version is still 0: a local change does
        // not raise it. The check below likewise shows that neither call fills in who recorded the
        // row or when.
        QCOMPARE(value(u"SELECT version FROM attendance_record WHERE student_id = 'p2'"_s), u"0"_s);
        QCOMPARE(value(u"SELECT COUNT(*) FROM attendance_record WHERE recorded_by IS NOT NULL OR created_at IS NOT "
                       "NULL OR updated_at IS NOT NULL"_s),
            u"0"_s);
    }

    void readsTheDayTheTotalsAndTheSchool()
    {
        const AttendanceRepository repository;
        // A missing first name and a last name of spaces must give p3 an empty name, not stray
        // blanks. The records of p1 are spread over two classes and two years to test what the
        // totals take in.
        seed({u"UPDATE student SET first_name = NULL, last_name = '  ' WHERE id = 'p3'"_s,
            u"INSERT INTO attendance_record (id, school_id, student_id, sub_class_id, on_date, status) VALUES "
            "('a1', 'S', 'p1', 'c2b', '2025-03-04', 'present'), ('a2', 'S', 'p1', 'c3a', '2024-01-10', 'present'), "
            "('a3', 'S', 'p1', 'c2b', '2025-03-03', 'present'), ('a4', 'S', 'p1', 'c2b', '2025-03-02', 'late'), "
            "('a5', 'S', 'p1', 'c2b', '2025-03-01', 'absent'), ('a6', 'S', 'p2', 'c2b', '2025-03-04', 'absent')"_s});
        const QList<DayAttendance> day = async::runTask(repository.dayAttendance(u"2025-03-04"_s, u"c2b"_s));
        // The whole roll is returned, by name with the empty one first. p3 has no record on this
        // day and comes back without a status instead of being left out.
        QCOMPARE(day,
            (QList<DayAttendance> {{u"p3"_s, QString(), std::nullopt}, {u"p1"_s, u"Ada Abe"_s, u"present"_s},
                {u"p2"_s, u"Ben Bello"_s, u"absent"_s}}));
        const QList<AttendanceSummary> totals = async::runTask(repository.summary(u"c2b"_s));
        // The 3 present include the record from 2024 in c3a: the class decides whose totals are
        // listed, not which of their records count.
        QCOMPARE(totals.value(1), (AttendanceSummary {u"Ada Abe"_s, 3, 1, 1, 0, 5}));
        QCOMPARE(totals.value(0), (AttendanceSummary {QString(), 0, 0, 0, 0, 0}));
        QCOMPARE(attendanceRate(totals[1].present, totals[1].late, totals[1].total), 80);
        const QList<ClassDaySummary> school = async::runTask(repository.schoolDaySummary(u"2025-03-04"_s, u"S"_s));
        // The numbers are pupils, marked, absent and late. In Form 2B two of three have a record,
        // p1 present and p2 absent, which gives 3, 2, 1, 0. Classes without pupils are still
        // listed, with zeros.
        QCOMPARE(school,
            (QList<ClassDaySummary> {{QString(), 0, 0, 0, 0}, {u"Form 2B"_s, 3, 2, 1, 0}, {u"Form 3A"_s, 0, 0, 0, 0}}));
    }

    void theClassListIsLive()
    {
        const AttendanceRepository repository;
        QList<QList<ClassOption>> seen;
        auto source = repository.watchClasses(u"S"_s).release();
        source->start([&](const QList<ClassOption>& classes) { seen.append(classes); }, [](std::exception_ptr) {});
        // The first list arrives without any change to the data. It holds the classes of school S
        // by name, so the class of school T is not in it.
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen.last(),
            (QList<ClassOption> {{u"cnull"_s, QString()}, {u"c2b"_s, u"Form 2B"_s}, {u"c3a"_s, u"Form 3A"_s}}));
        seed({u"INSERT INTO sub_class (id, school_id, name) VALUES ('c0', 'S', 'A0')"_s});
        // The insert alone must bring a second list, with no new request. "A0" sorts after the
        // empty name and before "Form 2B", hence index 1.
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen.last().value(1), (ClassOption {u"c0"_s, u"A0"_s}));
    }

private:
    // Repositories are built without being handed this, so init() must have set it up before one
    // is used.
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
};

QTEST_MAIN(TestAttendanceStore)
#include "test_attendance_store.moc"
