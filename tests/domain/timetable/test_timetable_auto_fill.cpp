// The class auto-fill: each subject spreads over the days, the days even out, taken cells stay as they are.
#include "quillora_domain/timetable/timetable_generator.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::domain::timetable;

using Demands = QList<SubjectDemand>;
using Slots = QList<GeneratedSlot>;
Q_DECLARE_METATYPE(Demands)
Q_DECLARE_METATYPE(Slots)
Q_DECLARE_METATYPE(OccupiedCells)

namespace {

// The text goes through fromLatin1, so the subject names in these tables have to stay within
// Latin-1.
GeneratedSlot slot(const char* subject, int day, int period)
{
    return {QString::fromLatin1(subject), day, period};
}

// Days 1 to 5 times periods 1 to 6 give 30 taken cells. A test erases single cells from the set to
// leave known gaps.
OccupiedCells wholeWeek()
{
    OccupiedCells cells;
    for (int day = 1; day <= 5; ++day) {
        for (int period = 1; period <= 6; ++period)
            cells.insert({day, period});
    }
    return cells;
}

} // namespace

class TestTimetableAutoFill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fillsTheWeek_data()
    {
        QTest::addColumn<Demands>("demands");
        QTest::addColumn<OccupiedCells>("occupied");
        QTest::addColumn<Slots>("expected");
        // Seven lessons over five days end as 2, 2, 1, 1 and 1 a day. A takes days 1 to 4 and B
        // days 1, 2 and 5, so no day holds a subject twice. The list is expected by day, then by
        // period.
        QTest::newRow("A 4 then B 3 in an empty week")
            << Demands {{u"A"_s, 4}, {u"B"_s, 3}} << OccupiedCells {}
            << Slots {slot("A", 1, 1), slot("B", 1, 2), slot("A", 2, 1), slot("B", 2, 2), slot("A", 3, 1),
                   slot("A", 4, 1), slot("B", 5, 1)};
        QTest::newRow("all 30 cells taken") << Demands {{u"A"_s, 4}} << wholeWeek() << Slots {};
        QTest::newRow("no demands") << Demands {} << OccupiedCells {} << Slots {};
        // A demand of 0 must not use up a cell: B still gets Monday 1.
        QTest::newRow("a demand of 0") << Demands {{u"A"_s, 0}, {u"B"_s, 1}} << OccupiedCells {}
                                       << Slots {slot("B", 1, 1)};
        // If the two taken cells counted as load, Tuesday would look emptier and A would land on
        // day 2.
        QTest::newRow("Monday 1 and 2 taken: Monday starts at 3 and still counts as empty")
            << Demands {{u"A"_s, 1}} << OccupiedCells {{1, 1}, {1, 2}} << Slots {slot("A", 1, 3)};
        QTest::newRow("cells outside the week take nothing away")
            << Demands {{u"A"_s, 1}} << OccupiedCells {{0, 1}, {6, 1}, {1, 0}, {1, 7}} << Slots {slot("A", 1, 1)};
    }
    void fillsTheWeek()
    {
        QFETCH(Demands, demands);
        QFETCH(OccupiedCells, occupied);
        QFETCH(Slots, expected);
        // The copy shows whether generate wrote its placements back into the caller's set.
        const OccupiedCells before = occupied;
        QCOMPARE(TimetableGenerator {}.generate(demands, occupied).slots, expected);
        QCOMPARE(occupied, before);
    }

    void stopsWhenTheWeekIsFull()
    {
        OccupiedCells occupied = wholeWeek();
        occupied.erase({3, 6});
        occupied.erase({5, 2});
        // Two cells are free for seven lessons. A comes first in the list and takes both, as they
        // lie on different days; the other three of A and both of B are left out without an error.
        const auto plan = TimetableGenerator {}.generate({{u"A"_s, 5}, {u"B"_s, 2}}, occupied);
        QCOMPARE(plan.slots, (Slots {slot("A", 3, 6), slot("A", 5, 2)}));
    }

    void slotsAreValues()
    {
        QCOMPARE(slot("A", 2, 3), slot("A", 2, 3));
        // Equal slots must hash alike, or QSet and QHash would keep them as two.
        QCOMPARE(qHash(slot("A", 2, 3)), qHash(slot("A", 2, 3)));
        // Day and period are swapped here, which a comparison of their sum would miss.
        QVERIFY(!(slot("A", 2, 3) == slot("A", 3, 2)));
        QCOMPARE(slot("A", 2, 3).toString(), u"GeneratedSlot(A, d2 p3)"_s);
    }
};

QTEST_GUILESS_MAIN(TestTimetableAutoFill)
#include "test_timetable_auto_fill.moc"
