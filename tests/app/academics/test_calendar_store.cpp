// The calendar store on a real local database: the years and terms as the screens see them, a year created with
// its terms in one transaction, the current flags, and fee due dates that follow the calendar and the fee timing
// without touching past years or losing a date.
#include "local_school.h"

#include "features/academics/data/calendar_repository.h"
#include "support/fake_clock.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using academics::CalendarRepository;
using academics::ChargeRedating;
using academics_test::first;
using school::FeePaymentMode;

// Lets the enum travel through the data tables: addColumn and QFETCH need a type known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(FeePaymentMode)

class TestCalendarStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so a row never sees the writes of another.
    // The charges cover the cases of re-dating: no date (c-t1), a wrong date (c-t2), no term
    // (c-none), voided (c-void), a past year (c-past) and a year without a start (c-undated).
    void init()
    {
        m_school = std::make_unique<academics_test::LocalSchool>();
        m_clock = std::make_unique<async::FakeClock>(QDateTime(QDate(2025, 12, 9), QTime(9, 0), QTimeZone::utc()));
        m_clockOverride = std::make_unique<async::ClockOverride>(*m_clock);
        // 2025/2026 is current; 2024/2025 is past; 2026/2027 has no start date.
        m_school->seed({
            u"INSERT INTO academic_year (id, school_id, label, starts_on, ends_on, is_current) VALUES "
            "('y25', 'S', '2025/2026', '2025-09-01', '2026-06-30', 1), "
            "('y24', 'S', '2024/2025', '2024-09-02', '2025-06-27', 0), "
            "('y26', 'S', '2026/2027', NULL, NULL, 0), "
            "('other', 'T', 'Elsewhere', '2025-09-01', '2026-06-30', 1)"_s,
            u"INSERT INTO term (id, school_id, academic_year_id, name, sequence, starts_on, ends_on, is_current) "
            u"VALUES "
            "('t2', 'S', 'y25', 'Term 2', 2, NULL, NULL, 0), "
            "('t1', 'S', 'y25', 'Term 1', 1, '2025-09-01', '2025-12-19', 1), "
            "('p1', 'S', 'y24', 'Term 1', 1, '2024-09-02', '2024-12-20', 0)"_s,
            u"INSERT INTO student_fee_charge (id, school_id, academic_year_id, term_id, due_on, voided_at) VALUES "
            "('c-t1', 'S', 'y25', 't1', NULL, NULL), "
            "('c-t2', 'S', 'y25', 't2', '2000-01-01', NULL), "
            "('c-none', 'S', 'y25', NULL, NULL, NULL), "
            "('c-void', 'S', 'y25', 't1', '1999-09-09', '2025-10-01'), "
            "('c-past', 'S', 'y24', 'p1', '2024-09-02', NULL), "
            "('c-undated', 'S', 'y26', NULL, '2026-09-01', NULL)"_s,
        });
    }
    void cleanup()
    {
        // The reverse of the order in init: the override goes before the clock it was given, and
        // the database goes last.
        m_clockOverride.reset();
        m_clock.reset();
        m_school.reset();
    }

    void yearsAreNewestFirstWithTermsInSequence()
    {
        const QList<academics::YearRow> years = first(m_repository.watchYears(u"S"_s));
        QStringList seen;
        for (const academics::YearRow& year : years) {
            QStringList terms;
            for (const academics::TermRow& term : year.terms)
                terms << term.name + (term.isCurrent ? u"*"_s : QString());
            seen << year.label + (year.isCurrent ? u"*"_s : QString()) + u": "_s + terms.join(u", "_s);
        }
        // The undated year sorts by its label, above the start dates.
        QCOMPARE(seen, (QStringList {u"2026/2027: "_s, u"2025/2026*: Term 1*, Term 2"_s, u"2024/2025: Term 1"_s}));
        QVERIFY(!years.at(0).isComplete()); // no terms
        QVERIFY(!years.at(1).isComplete()); // Term 2 undated
        // This year has both of its own dates and both dates of its only term.
        QVERIFY(years.at(2).isComplete());
        QCOMPARE(years.at(1).startsOn, std::optional(u"2025-09-01"_s));

        const std::optional<academics::TermRow> current = first(m_repository.watchCurrentTerm(u"S"_s));
        QVERIFY(current);
        QCOMPARE(current->id, u"t1"_s);
        // A school without rows must still yield a value, here an empty one: first() waits for a
        // value and fails the test when none arrives.
        QCOMPARE(first(m_repository.watchCurrentTerm(u"nobody"_s)), std::optional<academics::TermRow>());
        QVERIFY(first(m_repository.watchYears(u"nobody"_s)).isEmpty());
    }

    void createYearWritesItsTermsInOneTransaction()
    {
        async::runTask(m_repository.createYear(u"S"_s, u"2027/2028"_s, u"2027-09-06"_s, std::nullopt, 3));
        // Four queued rows, one year and three terms, share a single transaction id.
        QCOMPARE(m_school->queued(), u"4/1"_s);
        // The last part is is_current and version run together, both 0. The 1 in the middle says
        // that ends_on is NULL.
        QCOMPARE(m_school->value(u"SELECT starts_on || '|' || (ends_on IS NULL) || '|' || is_current || version "
                                 "FROM academic_year WHERE label = '2027/2028'"_s),
            u"2027-09-06|1|00"_s);
        // Each entry reads name, sequence, then three digits: "011" is not current, no start, no
        // end. The inner query sorts the rows before group_concat joins them.
        QCOMPARE(m_school->value(u"SELECT group_concat(name || ':' || sequence || ':' || is_current "
                                 "|| (starts_on IS NULL) || (ends_on IS NULL), ', ') FROM (SELECT t.* FROM term t "
                                 "JOIN academic_year y ON y.id = t.academic_year_id WHERE y.label = '2027/2028' "
                                 "ORDER BY t.sequence)"_s),
            u"Term 1:1:011, Term 2:2:011, Term 3:3:011"_s);

        // With a count of zero the year is still written, just without terms.
        async::runTask(m_repository.createYear(u"S"_s, u"Empty"_s, std::nullopt, std::nullopt, 0));
        QCOMPARE(m_school->value(u"SELECT COUNT(*) FROM term t JOIN academic_year y ON y.id = t.academic_year_id "
                                 "WHERE y.label = 'Empty'"_s),
            u"0"_s);
    }

    void currentTermMovesBothFlags()
    {
        // The term p1 belongs to 2024/2025, so choosing it has to move the year's flag too, away
        // from y25.
        async::runTask(m_repository.setCurrentTerm(u"S"_s, u"p1"_s));
        QCOMPARE(currentFlags(), u"y24:p1"_s);
        // One write for each flag that changes: y25 and t1 are cleared, y24 and p1 are set.
        QCOMPARE(m_school->queued(), u"4/1"_s);
        // Another school's flags stay.
        QCOMPARE(m_school->value(u"SELECT is_current FROM academic_year WHERE id = 'other'"_s), u"1"_s);

        // An id that matches no term clears the old flags and sets none, which leaves the school
        // without a current year or term.
        async::runTask(m_repository.setCurrentTerm(u"S"_s, u"missing"_s));
        QCOMPARE(currentFlags(), u":"_s);
    }

    void savingAYearRedatesItsChargesTogether()
    {
        const QList<academics::TermDates> terms {
            {u"t1"_s, u"2025-09-08"_s, u"2025-12-19"_s}, {u"t2"_s, u"2026-01-05"_s, u"2026-03-27"_s}};
        const ChargeRedating redated = async::runTask(m_repository.saveYear(
            u"S"_s, u"y25"_s, u"2025-2026"_s, u"2025-09-08"_s, u"2026-06-30"_s, terms, FeePaymentMode::termly));
        // The three are c-t1, c-t2 and c-none. The voided charge belongs to the same year but is
        // neither moved nor counted.
        QCOMPARE(redated, (ChargeRedating {3, 0}));
        // c-none has no term and takes the new year start, 2025-09-08. c-t1 and c-t2 take the new
        // starts of their terms, so the dates come from the values being saved and not from those
        // stored before.
        QCOMPARE(dueDates(),
            u"c-none=2025-09-08 c-past=2024-09-02 c-t1=2025-09-08 c-t2=2026-01-05 "
            "c-undated=2026-09-01 c-void=1999-09-09"_s);
        // The year, its terms and the charges are queued under one transaction id, so the calendar
        // cannot be uploaded as one transaction and its due dates as another.
        QCOMPARE(m_school->value(u"SELECT COUNT(DISTINCT tx_id) FROM ps_crud"_s), u"1"_s);
        // Label and end date are joined without a space: "2025-2026" followed by "2026-06-30".
        QCOMPARE(m_school->value(u"SELECT label || ends_on FROM academic_year WHERE id = 'y25'"_s),
            u"2025-20262026-06-30"_s);
    }

    void feeTimingChangeRedatesCurrentAndLaterYears_data()
    {
        QTest::addColumn<FeePaymentMode>("mode");
        QTest::addColumn<int>("updated");
        QTest::addColumn<QString>("dates");
        // Term 2 has no start: its charge takes the year start under termly timing too. The 2024/2025 charge
        // is in a past year, the 2026/2027 one in a year without a start: both stay.
        QTest::newRow("termly") << FeePaymentMode::termly << 3
                                << u"c-none=2025-09-01 c-past=2024-09-02 c-t1=2025-09-01 c-t2=2025-09-01 "
                                   "c-undated=2026-09-01 c-void=1999-09-09"_s;
        // Both timings give the same dates on this data, because Term 1 starts with the year and
        // Term 2 has no start. termStartsDifferFromTheYearStart is the test that tells them apart.
        QTest::newRow("annual") << FeePaymentMode::annual << 3
                                << u"c-none=2025-09-01 c-past=2024-09-02 c-t1=2025-09-01 c-t2=2025-09-01 "
                                   "c-undated=2026-09-01 c-void=1999-09-09"_s;
    }
    void feeTimingChangeRedatesCurrentAndLaterYears()
    {
        QFETCH(FeePaymentMode, mode);
        QFETCH(int, updated);
        QFETCH(QString, dates);
        // The past year's term starts later than its charge's date: a re-dating would move it.
        m_school->seed({u"UPDATE term SET starts_on = '2024-09-09' WHERE id = 'p1'"_s});
        QCOMPARE(async::runTask(m_repository.redateAllCharges(mode, u"S"_s)), (ChargeRedating {updated, 1}));
        QCOMPARE(dueDates(), dates);
        // The same call again updates nothing: a charge that already has the right date is not
        // counted, so the number is of changes and not of charges looked at.
        QCOMPARE(async::runTask(m_repository.redateAllCharges(mode, u"S"_s)), (ChargeRedating {0, 1}));
    }

    void termStartsDifferFromTheYearStart()
    {
        m_school->seed({u"UPDATE term SET starts_on = '2026-01-05' WHERE id = 't2'"_s});
        // c-t1 and c-none had no date and c-t2 had 2000-01-01, so all three change.
        QCOMPARE(async::runTask(m_repository.redateAllCharges(FeePaymentMode::termly, u"S"_s)).updated, 3);
        QCOMPARE(dueDates(),
            u"c-none=2025-09-01 c-past=2024-09-02 c-t1=2025-09-01 c-t2=2026-01-05 "
            "c-undated=2026-09-01 c-void=1999-09-09"_s);
        // Going over to annual moves only c-t2, from 2026-01-05 back to the year start. c-t1 and
        // c-none are already on 2025-09-01, so the count is 1.
        QCOMPARE(async::runTask(m_repository.redateAllCharges(FeePaymentMode::annual, u"S"_s)).updated, 1);
        QCOMPARE(m_school->value(u"SELECT due_on FROM student_fee_charge WHERE id = 'c-t2'"_s), u"2025-09-01"_s);
    }

    void feeTimingParses_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<FeePaymentMode>("mode");
        // Surrounding spaces and capitals do not matter.
        QTest::newRow("annual") << QVariant(u" Annual "_s) << FeePaymentMode::annual;
        QTest::newRow("termly") << QVariant(u"termly"_s) << FeePaymentMode::termly;
        // A value that is not recognised reads as termly, and so does a missing one in the next
        // row.
        QTest::newRow("other") << QVariant(u"monthly"_s) << FeePaymentMode::termly;
        QTest::newRow("null") << QVariant() << FeePaymentMode::termly;
    }
    void feeTimingParses()
    {
        QFETCH(QVariant, stored);
        QFETCH(FeePaymentMode, mode);
        QCOMPARE(school::parseFeePaymentMode(stored), mode);
    }

private:
    // Gives "years:terms" for school S. group_concat over no rows is NULL, and joining NULL makes
    // the whole text NULL, so COALESCE keeps the colon when no flag is set.
    QString currentFlags() const
    {
        return m_school->value(
            u"SELECT (SELECT COALESCE(group_concat(id), '') FROM academic_year WHERE school_id = 'S' "
            "AND is_current = 1) || ':' || (SELECT COALESCE(group_concat(id), '') FROM term "
            "WHERE school_id = 'S' AND is_current = 1)"_s);
    }
    // Sorted by id in the inner query so that the text is stable. A missing date is spelled NULL,
    // since group_concat would otherwise drop that charge from the list without a trace.
    QString dueDates() const
    {
        return m_school->value(u"SELECT group_concat(id || '=' || COALESCE(due_on, 'NULL'), ' ') FROM "
                               "(SELECT * FROM student_fee_charge ORDER BY id)"_s);
    }

    // Members are destroyed in reverse order of declaration, so the override still goes before the
    // clock and the clock before the database if cleanup has not reset them.
    std::unique_ptr<academics_test::LocalSchool> m_school;
    std::unique_ptr<async::FakeClock> m_clock;
    std::unique_ptr<async::ClockOverride> m_clockOverride;
    // Built once with the test object, before init installs the first database, and used across
    // all the tests. It therefore has to reach the installed database when called, not when built.
    CalendarRepository m_repository;
};

// Runs on a QCoreApplication without a GUI, which is enough for the store. A test here that
// creates a widget would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestCalendarStore)
#include "test_calendar_store.moc"
