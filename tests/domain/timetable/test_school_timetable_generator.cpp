// The school timetable generator: the break stays free, a subject spreads over the class's week before a teacher
// is gathered onto their working days, teachers keep to their days,
// shortfalls are counted per class and subject, and the slots come back by class, day and period.
#include "quillora_domain/timetable/school_timetable_generator.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::domain::timetable;

using Demands = QList<ClassSubjectDemand>;
using Cells = QList<std::pair<int, int>>;
// The aliases matter to the macros: the comma inside std::pair<int, int> would otherwise split the
// type into two macro arguments, here and in QFETCH.
Q_DECLARE_METATYPE(Demands)
Q_DECLARE_METATYPE(TeacherDays)
Q_DECLARE_METATYPE(Cells)
using OptionalPeriod = std::optional<int>;
using OptionalCell = std::optional<std::pair<int, int>>;
Q_DECLARE_METATYPE(OptionalPeriod)
Q_DECLARE_METATYPE(OptionalCell)

namespace {

// Days are numbered from Monday as 1, so 6 in a test below means Saturday, outside this week.
const QList<int> kWeekdays = {1, 2, 3, 4, 5};

// A null teacher makes a demand without a teacher, which only the class's own cells can limit.
ClassSubjectDemand demand(const char* classId, const char* subjectId, const char* teacher, int periods)
{
    return {QString::fromLatin1(classId), QString::fromLatin1(subjectId),
        teacher ? std::optional(QString::fromLatin1(teacher)) : std::nullopt, periods};
}

// Keeps the order of the slots and drops class, subject and teacher, so a comparison with the
// result also checks the order unless the test sorts it first.
Cells cellsOf(const QList<SchoolSlot>& slots)
{
    Cells cells;
    for (const auto& slot : slots)
        cells.append({slot.day, slot.period});
    return cells;
}

} // namespace

// The generator is built from the teaching days, the periods per day and an optional break.
// generate() then takes the demands, the busy cells of teachers, the busy cells of classes and the
// days teachers work, in that order; the two busy sets have the same type, so swapping them would
// still compile.
class TestSchoolTimetableGenerator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void teachingPeriods_data()
    {
        QTest::addColumn<int>("periodsPerDay");
        QTest::addColumn<OptionalPeriod>("breakPeriod");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("break 4 of 6") << 6 << std::optional(4) << QList<int> {1, 2, 3, 5, 6};
        QTest::newRow("no break") << 6 << std::optional<int>() << QList<int> {1, 2, 3, 4, 5, 6};
        // A break outside the day removes nothing, so all six periods remain.
        QTest::newRow("break beyond the day") << 6 << std::optional(9) << QList<int> {1, 2, 3, 4, 5, 6};
        QTest::newRow("0 periods is held to 1") << 0 << std::optional<int>() << QList<int> {1};
        // The count is limited to 12 before the list is built, and the break at 4 still drops out,
        // leaving 11 periods.
        QTest::newRow("a synced 999999999 is held to 12")
            << 999999999 << std::optional(4) << QList<int> {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12};
    }
    void teachingPeriods()
    {
        QFETCH(int, periodsPerDay);
        QFETCH(OptionalPeriod, breakPeriod);
        QFETCH(QList<int>, expected);
        QCOMPARE(SchoolTimetableGenerator(kWeekdays, periodsPerDay, breakPeriod).teachingPeriods(), expected);
    }

    void breakPeriodNeverReceivesALesson()
    {
        const SchoolTimetableGenerator generator(kWeekdays, 6, 4);
        // The four demands ask for 32 lessons, but five days of five teaching periods give 6A only
        // 25 cells, so the week fills up and 7 lessons are left over. A full week is what would
        // push a lesson into the break if it could go there.
        const auto plan = generator.generate({demand("6A", "maths", "t1", 8), demand("6A", "art", nullptr, 8),
                                                 demand("6A", "french", "t2", 8), demand("6A", "music", nullptr, 8)},
            {}, {}, {});
        QCOMPARE(plan.slots.size(), 25); // every teaching cell of the week
        for (const auto& slot : plan.slots)
            QVERIFY2(slot.period != 4, qPrintable(slot.toString()));
        QCOMPARE(plan.unplacedTotal(), 7);
    }

    void teacherDays_data()
    {
        QTest::addColumn<TeacherDays>("teacherDays");
        QTest::addColumn<QList<int>>("allowedDays");
        QTest::addColumn<int>("unplaced");
        // Two days of five teaching periods give t1 exactly the 10 cells that the two maths
        // demands need, so every one of them has to be used.
        QTest::newRow("Tuesday and Thursday") << TeacherDays {{u"t1"_s, {2, 4}}} << QList<int> {2, 4} << 0;
        // No day is both worked by t1 and taught by the school, so all 5 + 5 maths lessons stay
        // unplaced, while art, which has no teacher, is still placed.
        QTest::newRow("only Saturday in a Monday-Friday week") << TeacherDays {{u"t1"_s, {6}}} << QList<int> {} << 10;
        // An empty set means no restriction, not a teacher who never works.
        QTest::newRow("an empty set is every day") << TeacherDays {{u"t1"_s, {}}} << kWeekdays << 0;
    }
    void teacherDays()
    {
        QFETCH(TeacherDays, teacherDays);
        QFETCH(QList<int>, allowedDays);
        QFETCH(int, unplaced);
        const SchoolTimetableGenerator generator(kWeekdays, 6, 4);
        const auto plan = generator.generate(
            {demand("6A", "maths", "t1", 5), demand("6B", "maths", "t1", 5), demand("6A", "art", nullptr, 2)}, {}, {},
            teacherDays);
        for (const auto& slot : plan.slots) {
            // Art lessons have no teacher and may fall on any day, so only slots with a teacher
            // are checked.
            if (slot.teacherPersonId)
                QVERIFY2(allowedDays.contains(slot.day), qPrintable(slot.toString()));
        }
        QCOMPARE(plan.unplacedTotal(), unplaced);
        // Shortfalls are keyed by class and subject joined with a bar, and art has no entry
        // because it was fully placed.
        if (unplaced > 0)
            QCOMPARE(plan.unplaced, (QMap<QString, int> {{u"6A|maths"_s, 5}, {u"6B|maths"_s, 5}}));
    }

    // A class's lessons of one subject spread over its days first; among days alike for the subject, the
    // teacher's working days win.
    void aSubjectSpreadsOverTheWeekThenGathersOntoTheTeachersDays_data()
    {
        QTest::addColumn<Demands>("demands");
        QTest::addColumn<OptionalCell>("teacherBusy");
        QTest::addColumn<Cells>("expected");
        QTest::addColumn<OptionalPeriod>("breakPeriod");
        // Gathering alone would keep all four lessons on Monday, the teacher's first working day;
        // spreading the subject comes first and sends each one to a new day.
        QTest::newRow("four lessons in an empty week: one a day from Monday")
            << Demands {demand("6A", "maths", "t1", 4)} << OptionalCell() << Cells {{1, 1}, {2, 1}, {3, 1}, {4, 1}}
            << OptionalPeriod();
        // The first five lessons take one day each. Every day then has one, and the remaining two
        // go to Monday and Tuesday as the earliest.
        QTest::newRow("seven lessons in five days: never more than two a day")
            << Demands {demand("6A", "maths", "t1", 7)} << OptionalCell()
            << Cells {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {4, 1}, {5, 1}} << OptionalPeriod(4);
        // The busy cell makes Wednesday a working day of t1, so the first lesson goes there, at
        // period 2 because period 1 is taken. After that Wednesday already has maths, and Monday
        // and Tuesday win.
        QTest::newRow("busy on Wednesday 1: the first lesson goes to Wednesday, the next to other days")
            << Demands {demand("6A", "maths", "t1", 3)} << std::optional(std::pair(3, 1))
            << Cells {{1, 1}, {2, 1}, {3, 2}} << OptionalPeriod(4);
        // Spreading applies within each class, so the teacher's days can decide for the second
        // one: all four lessons fit into periods 1 and 2 of two days instead of reaching
        // Wednesday.
        QTest::newRow("a second class of the teacher follows the teacher onto Monday and Tuesday")
            << Demands {demand("6A", "maths", "t1", 2), demand("6B", "maths", "t1", 2)} << OptionalCell()
            << Cells {{1, 1}, {1, 2}, {2, 1}, {2, 2}} << OptionalPeriod(4);
    }
    void aSubjectSpreadsOverTheWeekThenGathersOntoTheTeachersDays()
    {
        QFETCH(Demands, demands);
        QFETCH(OptionalCell, teacherBusy);
        QFETCH(Cells, expected);
        QFETCH(OptionalPeriod, breakPeriod);
        // A busy cell is an id, a day and a period; here the id is the teacher's.
        BusyCells busy;
        if (teacherBusy)
            busy.insert({u"t1"_s, teacherBusy->first, teacherBusy->second});
        const auto plan = SchoolTimetableGenerator(kWeekdays, 6, breakPeriod).generate(demands, busy, {}, {});
        auto cells = cellsOf(plan.slots);
        // Slots come back by class first, so with two classes the cells aren't in order of day and
        // period until they are sorted.
        std::sort(cells.begin(), cells.end());
        QCOMPARE(cells, expected);
    }

    void demandsWithoutATeacherSpreadOverTheDays()
    {
        const auto plan
            = SchoolTimetableGenerator(kWeekdays, 6, 4).generate({demand("6A", "art", nullptr, 3)}, {}, {}, {});
        // With one class the slots already come back by day and period, so no sorting is needed
        // and the order is checked too.
        QCOMPARE(cellsOf(plan.slots), (Cells {{1, 1}, {2, 1}, {3, 1}}));
    }

    void existingLessonsBlockTheirCellsButCountInNoLoad()
    {
        BusyCells classBusy;
        // With periods 1 to 3 busy and the break at 4, period 5 is the first free cell on Monday.
        for (int period : {1, 2, 3})
            classBusy.insert({u"6A"_s, 1, period});
        const auto plan
            = SchoolTimetableGenerator(kWeekdays, 6, 4).generate({demand("6A", "art", nullptr, 2)}, {}, classBusy, {});
        // Monday still counts as a day without art and without this run's lessons, so it wins at period 5.
        QCOMPARE(cellsOf(plan.slots), (Cells {{1, 5}, {2, 1}}));
    }

    void shortfallsAreSummedPerClassAndSubject()
    {
        // 6A is free only on Monday 1 to 3: 5 asked, 3 placed, 2 short.
        BusyCells classBusy;
        for (int day : kWeekdays) {
            for (int period = 1; period <= 6; ++period) {
                if (day != 1 || period > 3)
                    classBusy.insert({u"6A"_s, day, period});
            }
        }
        // There is no break here, so the free cells are just the ones left out of the busy set.
        const SchoolTimetableGenerator generator(kWeekdays, 6, std::nullopt);
        const auto shortOfTwo = generator.generate({demand("6A", "maths", "t1", 5)}, {}, classBusy, {});
        QCOMPARE(shortOfTwo.slots.size(), 3);
        QCOMPARE(shortOfTwo.unplaced, (QMap<QString, int> {{u"6A|maths"_s, 2}}));

        // Two demands of 6A maths that each fall short by one add up; another pair is kept apart.
        BusyCells oneCellEach;
        // Leaves 6B only Tuesday period 1 and 6C only Wednesday period 1.
        for (int day : kWeekdays) {
            for (int period = 1; period <= 6; ++period) {
                if (day != 2 || period != 1)
                    oneCellEach.insert({u"6B"_s, day, period});
                if (day != 3 || period != 1)
                    oneCellEach.insert({u"6C"_s, day, period});
            }
        }
        // 6B asks for 1 + 2 + 1 = 4 maths lessons and has one cell, so 3 are short, summed under
        // one key although the teachers differ. 6C asks for 3 art lessons, places one and is 2
        // short.
        const auto summed = generator.generate({demand("6B", "maths", "t1", 1), demand("6B", "maths", "t2", 2),
                                                   demand("6B", "maths", "t3", 1), demand("6C", "art", nullptr, 3)},
            {}, oneCellEach, {});
        QCOMPARE(summed.unplaced, (QMap<QString, int> {{u"6B|maths"_s, 3}, {u"6C|art"_s, 2}}));
        QCOMPARE(summed.unplacedTotal(), 5);
    }

    void nothingToPlaceOrNowhereToPlaceIt_data()
    {
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<Demands>("demands");
        QTest::addColumn<int>("unplaced");
        QTest::newRow("no demands") << kWeekdays << Demands {} << 0;
        QTest::newRow("a demand of 0 periods") << kWeekdays << Demands {demand("6A", "maths", "t1", 0)} << 0;
        // Without a teaching day the lessons are still counted as unplaced, not silently dropped.
        QTest::newRow("no teaching day") << QList<int> {} << Demands {demand("6A", "maths", "t1", 3)} << 3;
    }
    void nothingToPlaceOrNowhereToPlaceIt()
    {
        QFETCH(QList<int>, days);
        QFETCH(Demands, demands);
        QFETCH(int, unplaced);
        const auto plan = SchoolTimetableGenerator(days, 6, 4).generate(demands, {}, {}, {});
        QVERIFY(plan.slots.isEmpty());
        QCOMPARE(plan.unplacedTotal(), unplaced);
        // A demand that is fully met, or asks for nothing, must leave no entry of zero in the map.
        QCOMPARE(plan.unplaced.isEmpty(), unplaced == 0);
    }

    void noClassOrTeacherIsBookedTwice()
    {
        Demands demands;
        // These cells are taken before the run starts, so the generator has to avoid them as well
        // as its own bookings.
        BusyCells teacherBusy = {{u"t1"_s, 1, 1}, {u"t2"_s, 2, 3}};
        for (const char* classId : {"7A", "7B", "7C"}) {
            demands << demand(classId, "maths", "t1", 5) << demand(classId, "french", "t2", 4)
                    << demand(classId, "art", nullptr, 2);
        }
        const auto plan = SchoolTimetableGenerator(kWeekdays, 8, 4).generate(demands, teacherBusy, {}, {});
        // Everything has to be placed first; a plan that left lessons out could pass the checks
        // below without showing much.
        QCOMPARE(plan.unplacedTotal(), 0);
        QSet<QString> classCells;
        QSet<QString> teacherCells;
        for (const auto& slot : plan.slots) {
            // The same cell text is joined to the class id and to the teacher id, in two separate
            // sets: one class and one teacher may share a cell, but neither may appear in it
            // twice.
            const QString cell = u"|%1|%2"_s.arg(slot.day).arg(slot.period);
            QVERIFY2(!classCells.contains(slot.classId + cell), qPrintable(slot.toString()));
            classCells.insert(slot.classId + cell);
            // Lessons without a teacher may run at the same time in different classes, so only the
            // class check applies to them.
            if (slot.teacherPersonId) {
                QVERIFY2(!teacherCells.contains(*slot.teacherPersonId + cell), qPrintable(slot.toString()));
                QVERIFY(!teacherBusy.contains({*slot.teacherPersonId, slot.day, slot.period}));
                teacherCells.insert(*slot.teacherPersonId + cell);
            }
        }
    }

    void slotsComeBackByClassDayAndPeriod()
    {
        const auto plan = SchoolTimetableGenerator(kWeekdays, 6, 4)
                              .generate({demand("6B", "art", nullptr, 3), demand("10A", "maths", "t1", 4),
                                            demand("6A", "music", nullptr, 2), demand("6A", "maths", "t1", 4)},
                                  {}, {}, {});
        // All 3 + 4 + 2 + 4 lessons are placed, so the order is checked over the full plan.
        QCOMPARE(plan.slots.size(), 13);
        for (qsizetype i = 1; i < plan.slots.size(); ++i) {
            const auto& a = plan.slots[i - 1];
            const auto& b = plan.slots[i];
            // The strict comparison of neighbours also rules out two lessons of one class in the
            // same cell.
            QVERIFY2(std::tuple(a.classId, a.day, a.period) < std::tuple(b.classId, b.day, b.period),
                qPrintable(a.toString() + u' ' + b.toString()));
        }
        QCOMPARE(plan.slots.first().classId, u"10A"_s); // ordinal: "1" comes before "6"
    }

    void callersCollectionsAreLeftAlone()
    {
        const Demands demands = {demand("6A", "art", nullptr, 2), demand("6A", "maths", "t1", 4)};
        const BusyCells teacherBusy = {{u"t1"_s, 1, 1}};
        const BusyCells classBusy = {{u"6A"_s, 2, 2}};
        // The copies are not const, so a generator that sorted or filled its arguments in place
        // could do so here and would be noticed.
        Demands demandsCopy = demands;
        BusyCells teacherCopy = teacherBusy;
        BusyCells classCopy = classBusy;
        SchoolTimetableGenerator(kWeekdays, 6, 4).generate(demandsCopy, teacherCopy, classCopy, {});
        QCOMPARE(teacherCopy, teacherBusy);
        QCOMPARE(classCopy, classBusy);
        QCOMPARE(demandsCopy.size(), demands.size());
        // Art was given first and must still be first, which shows that the caller's list was not
        // reordered.
        QCOMPARE(demandsCopy.first().subjectId, u"art"_s);
    }

    // A run on another thread reports how far it got and stops when asked, keeping nothing.
    void aRunCountsItsDemandsAndStopsWhenAsked()
    {
        const Demands demands = {demand("6A", "art", nullptr, 2), demand("6A", "maths", "t1", 4)};
        // The control is shared with the run by pointer: the caller sets cancelled, and the run
        // counts up demandsDone.
        GenerationControl going;
        const auto done = SchoolTimetableGenerator(kWeekdays, 6, 4).generate(demands, {}, {}, {}, &going);
        QVERIFY(!done.cancelled);
        QCOMPARE(done.slots.size(), 6);
        // Progress counts demands, not lessons: two demands are done although six lessons were
        // placed.
        QCOMPARE(going.demandsDone.load(), 2);
        GenerationControl stopped;
        // Set before the run starts, so the generator stops ahead of its first demand and the
        // count stays at 0. A cancelled plan is marked as such, which tells it apart from one that
        // had nothing to place.
        stopped.cancelled = true;
        const auto none = SchoolTimetableGenerator(kWeekdays, 6, 4).generate(demands, {}, {}, {}, &stopped);
        QVERIFY(none.cancelled);
        QVERIFY(none.slots.isEmpty());
        QCOMPARE(stopped.demandsDone.load(), 0);
    }

    void slotText()
    {
        QCOMPARE((SchoolSlot {u"6A"_s, u"maths"_s, u"t1"_s, 2, 3}).toString(), u"Slot(6A maths t=t1 d2 p3)"_s);
        // A missing teacher is written as null, so the text keeps the same fields in both cases.
        QCOMPARE((SchoolSlot {u"6A"_s, u"art"_s, std::nullopt, 1, 1}).toString(), u"Slot(6A art t=null d1 p1)"_s);
    }
};

QTEST_GUILESS_MAIN(TestSchoolTimetableGenerator)
#include "test_school_timetable_generator.moc"
