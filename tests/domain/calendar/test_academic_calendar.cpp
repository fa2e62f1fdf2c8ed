// The calendar rules: the problems of a year and its terms, days left, next year's dates and label.
#include "quillora_domain/calendar/academic_calendar.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quillora::domain::CalendarIssue;
using quillora::domain::CalendarProblem;
using quillora::domain::TermWindow;
namespace calendar = quillora::domain::AcademicCalendar;

using Problems = QList<CalendarProblem>;
using Terms = QList<TermWindow>;
using OptionalDate = std::optional<QDate>;
// The aliases and their meta-type declarations let whole lists and optional dates stand as columns
// of a test table.
Q_DECLARE_METATYPE(Problems)
Q_DECLARE_METATYPE(Terms)
Q_DECLARE_METATYPE(OptionalDate)

namespace {

// A null pointer stands for a missing date, which lets a row leave out either end of a term. A
// text that is not an ISO date would give an invalid QDate inside a filled optional, not a missing
// one.
OptionalDate day(const char* text)
{
    if (!text)
        return std::nullopt;
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

TermWindow term(const char* id, const char* starts, const char* ends)
{
    return {QString::fromLatin1(id), day(starts), day(ends)};
}

CalendarProblem problem(CalendarIssue issue, const char* termId)
{
    return {issue, QString::fromLatin1(termId)};
}

// Comparing texts lets a failing row show the issue and the term by name; the order of the
// problems still counts.
QStringList texts(const Problems& problems)
{
    QStringList result;
    for (const CalendarProblem& p : problems)
        result << p.toString();
    return result;
}

} // namespace

// Table rows give the dates or labels and the expected result, and the test method of the same
// name calls the calendar function once per row. The comparison of problems is the one test
// without a table.
class TestAcademicCalendar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void check_data()
    {
        QTest::addColumn<Terms>("terms");
        QTest::addColumn<OptionalDate>("yearStart");
        QTest::addColumn<OptionalDate>("yearEnd");
        QTest::addColumn<Problems>("expected");
        const OptionalDate start = day("2024-09-02");
        const OptionalDate end = day("2025-06-30");

        // Terms may follow each other directly, as t2 does the day after t1 ends, or leave a gap,
        // as before t3. The first term may start and the last may end on the year's own bounds.
        QTest::newRow("consistent") << Terms {term("t1", "2024-09-02", "2024-12-20"),
            term("t2", "2024-12-21", "2025-03-28"), term("t3", "2025-04-07", "2025-06-30")}
                                    << start << end << Problems {};
        // The end must be later than the start; the same day for both counts as a year that ends
        // before it starts.
        QTest::newRow("year of one day") << Terms {} << start << start
                                         << Problems {CalendarProblem::yearEndsBeforeStart};
        // Without year dates no term can be outside the year, but overlaps and missing term dates
        // are still reported. A term with just one of its two dates counts as undated.
        QTest::newRow("no year dates: terms still checked")
            << Terms {term("t1", "2020-01-01", "2020-02-01"), term("t2", "2020-02-01", "2020-03-01"),
                   term("t3", nullptr, "2020-05-01")}
            << OptionalDate() << OptionalDate()
            << Problems {CalendarProblem::yearDatesMissing, problem(CalendarIssue::termsOverlap, "t2"),
                   problem(CalendarIssue::termDatesMissing, "t3")};
        QTest::newRow("only a start") << Terms {} << start << OptionalDate()
                                      << Problems {CalendarProblem::yearDatesMissing};
        // A reversed year does not stop the check of its terms: t1 starts in October 2024, before
        // the stated start in June 2025, and is reported as well.
        QTest::newRow("reversed year, term before its start")
            << Terms {term("t1", "2024-10-01", "2024-12-01")} << day("2025-06-30") << day("2024-09-01")
            << Problems {CalendarProblem::yearEndsBeforeStart, problem(CalendarIssue::termOutsideYear, "t1")};
        // An end date belongs to its term, so a term starting on that same day overlaps. The later
        // term in the list is the one blamed.
        QTest::newRow("next term on the previous end")
            << Terms {term("t1", "2024-09-02", "2024-12-20"), term("t2", "2024-12-20", "2025-03-28")} << start << end
            << Problems {problem(CalendarIssue::termsOverlap, "t2")};
        // Terms are compared in the order of the list, not by date. T2 starts in September 2024,
        // before T1's end in March 2025, so it is reported although the two share no day.
        QTest::newRow("T1 Jan-Mar listed before T2 Sep-Dec")
            << Terms {term("T1", "2025-01-06", "2025-03-28"), term("T2", "2024-09-02", "2024-12-20")} << start << end
            << Problems {problem(CalendarIssue::termsOverlap, "T2")};
        // An undated term is reported and then passed over: T3 is still measured against T1's end,
        // 2024-12-20, and overlaps it.
        QTest::newRow("undated term between")
            << Terms {term("T1", "2024-09-02", "2024-12-20"), term("T2", nullptr, nullptr),
                   term("T3", "2024-12-20", "2025-03-28")}
            << start << end
            << Problems {problem(CalendarIssue::termDatesMissing, "T2"), problem(CalendarIssue::termsOverlap, "T3")};
        // A term with invalid dates does not become the end that the next one is measured against.
        // Here t3 starts on 2024-12-21, after t1's end; measured against t2's 2025-01-06 it would
        // wrongly overlap.
        QTest::newRow("term of one day is no previous end")
            << Terms {term("t1", "2024-09-02", "2024-12-20"), term("t2", "2025-01-06", "2025-01-06"),
                   term("t3", "2024-12-21", "2025-03-28")}
            << start << end << Problems {problem(CalendarIssue::termEndsBeforeStart, "t2")};
        // Crossing both the start and the end of the year gives one problem, not two.
        QTest::newRow("term crossing both bounds") << Terms {term("t1", "2024-08-01", "2025-07-31")} << start << end
                                                   << Problems {problem(CalendarIssue::termOutsideYear, "t1")};
        // One term can have several problems, and being outside the year comes before the overlap.
        QTest::newRow("outside and overlapping")
            << Terms {term("t1", "2024-09-02", "2024-12-20"), term("t2", "2024-12-01", "2025-07-01")} << start << end
            << Problems {problem(CalendarIssue::termOutsideYear, "t2"), problem(CalendarIssue::termsOverlap, "t2")};
        QTest::newRow("term on the year's bounds")
            << Terms {term("t1", "2024-09-02", "2025-06-30")} << start << end << Problems {};
    }
    void check()
    {
        QFETCH(Terms, terms);
        QFETCH(OptionalDate, yearStart);
        QFETCH(OptionalDate, yearEnd);
        QFETCH(Problems, expected);
        QCOMPARE(texts(calendar::check(terms, yearStart, yearEnd)), texts(expected));
    }

    void problemsCompareByIssueAndTerm()
    {
        const CalendarProblem a = problem(CalendarIssue::termsOverlap, "t1");
        const CalendarProblem b = problem(CalendarIssue::termsOverlap, "t1");
        QCOMPARE(a, b);
        // Equal problems must have equal hashes, or a QSet or QHash could hold the same problem
        // twice.
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a != problem(CalendarIssue::termsOverlap, "t2"));
        QVERIFY(a != problem(CalendarIssue::termOutsideYear, "t1"));
        // Problems of the year itself carry no term id, and their text shows "null" in its place.
        QCOMPARE(CalendarProblem::yearDatesMissing, (CalendarProblem {CalendarIssue::yearDatesMissing, std::nullopt}));
        QCOMPARE(a.toString(), u"CalendarProblem(CalendarIssue.termsOverlap, t1)"_s);
        QCOMPARE(CalendarProblem::yearEndsBeforeStart.toString(),
            u"CalendarProblem(CalendarIssue.yearEndsBeforeStart, null)"_s);
        // Pins the numeric value, so putting a new issue before this one in the enum makes the
        // test fail.
        QCOMPARE(int(CalendarIssue::termsOverlap), 5);
    }

    void daysLeft_data()
    {
        QTest::addColumn<QDate>("end");
        QTest::addColumn<int>("days");
        const QDate today(2025, 12, 9);
        QTest::newRow("tomorrow") << today.addDays(1) << 1;
        QTest::newRow("today") << today << 0;
        // A date already past gives 0, not a negative number.
        QTest::newRow("yesterday") << today.addDays(-1) << 0;
        QTest::newRow("ten days") << QDate(2025, 12, 19) << 10;
        QTest::newRow("across a year and summer time") << QDate(2026, 12, 9) << 365;
    }
    void daysLeft()
    {
        QFETCH(QDate, end);
        QFETCH(int, days);
        // Late in the evening: the time of day does not count.
        const QDateTime now(QDate(2025, 12, 9), QTime(23, 30));
        // Whole calendar days are counted: at 23:30 the start of tomorrow is half an hour away and
        // still counts as 1.
        QCOMPARE(calendar::daysLeft(now, end.startOfDay()), days);
    }

    void nextYearDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("next");
        // 2025 has no 29 February, so the date falls back to the 28th. The next row shows that 28
        // February stays the 28th in a leap year and does not move to the month's end.
        QTest::newRow("leap day") << QDate(2024, 2, 29) << QDate(2025, 2, 28);
        QTest::newRow("into a leap year") << QDate(2023, 2, 28) << QDate(2024, 2, 28);
        QTest::newRow("year end") << QDate(2024, 12, 31) << QDate(2025, 12, 31);
        QTest::newRow("school start") << QDate(2024, 9, 2) << QDate(2025, 9, 2);
    }
    void nextYearDate()
    {
        QFETCH(QDate, date);
        QFETCH(QDate, next);
        QCOMPARE(calendar::nextYearDate(date), next);
    }

    void nextYearLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("next");
        // Each group of four digits goes up by one, and whatever stands between the groups is
        // kept.
        QTest::newRow("slash") << u"2024/2025"_s << u"2025/2026"_s;
        QTest::newRow("hyphen") << u"2024-2025"_s << u"2025-2026"_s;
        QTest::newRow("word") << u"Year 2024"_s << u"Year 2025"_s;
        QTest::newRow("single") << u"2024"_s << u"2025"_s;
        QTest::newRow("leading zero") << u"0999"_s << u"1000"_s;
        QTest::newRow("grows a digit") << u"9999"_s << u"10000"_s;
        // A run of eight digits is read as two groups of four, 2024 and 2025, and each goes up by
        // one.
        QTest::newRow("eight digits") << u"20242025"_s << u"20252026"_s;
        // Groups are taken from the left: 2024 becomes 2025, and the remaining 567 is too short to
        // be a year.
        QTest::newRow("leftover digits stay") << u"2024567"_s << u"2025567"_s;
        // Without a group of four digits there is nothing to raise, so " (next)" is added to mark
        // the new label. An empty label gets the same suffix, with its leading space.
        QTest::newRow("two-digit years") << u"24/25"_s << u"24/25 (next)"_s;
        QTest::newRow("no digits") << u"Senior year"_s << u"Senior year (next)"_s;
        QTest::newRow("empty") << QString() << u" (next)"_s;
    }
    void nextYearLabel()
    {
        QFETCH(QString, label);
        QFETCH(QString, next);
        QCOMPARE(calendar::nextYearLabel(label), next);
    }
};

QTEST_GUILESS_MAIN(TestAcademicCalendar)
#include "test_academic_calendar.moc"
