// Reading the stored shape of a week and the offerings into the generator's input.
#include "quillora_domain/timetable/timetable_week.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::domain::timetable;

using OptionalCoefficient = std::optional<double>;
using OptionalPeriod = std::optional<int>;
Q_DECLARE_METATYPE(OptionalCoefficient)
Q_DECLARE_METATYPE(OptionalPeriod)
Q_DECLARE_METATYPE(TeacherDays)
using OptionalDays = std::optional<QList<int>>;
Q_DECLARE_METATYPE(OptionalDays)

class TestTimetableWeek : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storedDays_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<int>>("days");
        // Spaces around a number are accepted. The blank and the x are skipped one by one, so a
        // bad entry does not spoil the rest, and 9 is dropped because days end at 7.
        QTest::newRow("blank, junk and out of range dropped") << u"1, 3, ,x,9, 5"_s << QList<int> {1, 3, 5};
        QTest::newRow("empty: no teaching day") << QString() << QList<int> {};
        // Both bounds show here: 7 is kept, while 0 and -1 fall below 1. The double 2 appears
        // once, and the result is sorted although 7 was stored first.
        QTest::newRow("Sunday kept, repeats dropped, ascending") << u"7,2,2,0,-1"_s << QList<int> {2, 7};
    }
    void storedDays()
    {
        QFETCH(QString, stored);
        QFETCH(QList<int>, days);
        QCOMPARE(parseTeachingDays(stored), days);
        // Writing the days and reading them back must give the same list, including the empty one.
        QCOMPARE(parseTeachingDays(teachingDaysText(days)), days);
    }

    void periodsFromCoefficient_data()
    {
        QTest::addColumn<OptionalCoefficient>("coefficient");
        QTest::addColumn<int>("periods");
        QTest::newRow("none") << OptionalCoefficient() << 1;
        // Rounding alone would give 0 periods; the lower limit lifts it to 1.
        QTest::newRow("0.4") << OptionalCoefficient(0.4) << 1;
        // Rounding half to even would give 2 here.
        QTest::newRow("2.5 rounds away from zero") << OptionalCoefficient(2.5) << 3;
        QTest::newRow("12 is held to 8") << OptionalCoefficient(12) << 8;
        QTest::newRow("negative") << OptionalCoefficient(-3) << 1;
        // NaN needs its own row because each ordered comparison with it is false, so a plain range
        // check can let it through, and converting it to int is undefined.
        QTest::newRow("not a number") << OptionalCoefficient(std::nan("")) << 1;
    }
    void periodsFromCoefficient()
    {
        QFETCH(OptionalCoefficient, coefficient);
        QFETCH(int, periods);
        QCOMPARE(periodsPerWeekForCoefficient(coefficient), periods);
    }

    void typedInputs_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("periodsPerDay");
        QTest::addColumn<OptionalPeriod>("breakPeriod");
        // One typed text goes to both parsers, which treat it differently. The periods per day
        // fall back to 6 and are held to 1 to 12, whereas the break period has no default and no
        // limits: 0 and 999999999 come back as typed.
        QTest::newRow("empty") << QString() << 6 << OptionalPeriod();
        QTest::newRow("8") << u" 8 "_s << 8 << OptionalPeriod(8);
        QTest::newRow("0") << u"0"_s << 1 << OptionalPeriod(0);
        QTest::newRow("999999999") << u"999999999"_s << 12 << OptionalPeriod(999999999);
    }
    void typedInputs()
    {
        QFETCH(QString, typed);
        QFETCH(int, periodsPerDay);
        QFETCH(OptionalPeriod, breakPeriod);
        QCOMPARE(periodsPerDayFromInput(typed), periodsPerDay);
        QCOMPARE(breakPeriodFromInput(typed), breakPeriod);
    }

    void teacherDays()
    {
        const QHash<QString, QSet<int>> availability
            = {{u"some"_s, {2, 4, 6}}, {u"saturday"_s, {6}}, {u"empty"_s, {}}, {u"elsewhere"_s, {1}}};
        const auto days
            = teacherDaysForRun({u"some"_s, u"saturday"_s, u"empty"_s, u"none"_s}, availability, {1, 2, 3, 4, 5});
        // Day 6 is cut from "some" because the run covers days 1 to 5. "saturday" shares no day
        // with the run and keeps its own set instead of an empty one. "empty" and "none" get no
        // entry at all, and "elsewhere" is left out because the run did not ask for it.
        QCOMPARE(days, (TeacherDays {{u"some"_s, {2, 4}}, {u"saturday"_s, {6}}}));

        // Whoever keeps only Saturday finds no day of a Monday-Friday week.
        const auto plan = SchoolTimetableGenerator({1, 2, 3, 4, 5}, 6, 4)
                              .generate({{u"6A"_s, u"maths"_s, u"saturday"_s, 3}}, {}, {}, days);
        // All three lessons are reported as unplaced; none is moved to a weekday the teacher does
        // not keep.
        QCOMPARE(plan.unplacedTotal(), 3);
    }

    // Auto-fill keeps to the class's own week: these cells of Monday-Friday, periods 1-6, count as taken.
    void cellsOutsideTheClassWeek_data()
    {
        using Days = OptionalDays;
        QTest::addColumn<Days>("days");
        QTest::addColumn<OptionalPeriod>("periods");
        QTest::addColumn<OptionalPeriod>("breakPeriod");
        QTest::addColumn<int>("outside");
        QTest::addColumn<QList<int>>("mondayTaken");
        QTest::newRow("no settings: the whole week")
            << Days() << OptionalPeriod() << OptionalPeriod() << 0 << QList<int> {};
        // The break takes period 4 on each of five days, which makes 5 cells.
        QTest::newRow("6 periods, break 4") << Days() << OptionalPeriod(6) << OptionalPeriod(4) << 5 << QList<int> {4};
        // Periods 5 and 6 on five days make 10 cells.
        QTest::newRow("4 periods: 5 and 6 are not the class's")
            << Days() << OptionalPeriod(4) << OptionalPeriod() << 10 << QList<int> {5, 6};
        // Monday is not a class day, so its 6 periods are the only cells outside. A break at 9
        // lies beyond the last period and adds nothing.
        QTest::newRow("Tuesday to Friday") << Days(QList<int> {2, 3, 4, 5}) << OptionalPeriod(6) << OptionalPeriod(9)
                                           << 6 << QList<int> {1, 2, 3, 4, 5, 6};
        // Only the break counts, 5 cells in all: periods 7 to 12 of the class are beyond the six
        // that auto-fill uses.
        QTest::newRow("999999999 periods held to 12")
            << Days() << OptionalPeriod(999999999) << OptionalPeriod(2) << 5 << QList<int> {2};
    }
    void cellsOutsideTheClassWeek()
    {
        QFETCH(OptionalDays, days);
        QFETCH(OptionalPeriod, periods);
        QFETCH(OptionalPeriod, breakPeriod);
        QFETCH(int, outside);
        QFETCH(QList<int>, mondayTaken);
        const OccupiedCells cells = cellsOutsideClassWeek(days, periods, breakPeriod);
        // QCOMPARE wants the same type on both sides, hence the cast of size().
        QCOMPARE(int(cells.size()), outside);
        QList<int> monday;
        // The periods are compared without sorting, so this relies on the set handing out Monday's
        // cells in ascending order.
        for (const auto& [day, period] : cells) {
            if (day == 1)
                monday.append(period);
        }
        QCOMPARE(monday, mondayTaken);
    }
};

QTEST_GUILESS_MAIN(TestTimetableWeek)
#include "test_timetable_week.moc"
