// The periods a teacher's lesson registers evidence: one per period of a day, however many registers share it.
#include "quillora_domain/staff/teacher_hours.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::domain::staff;

class TestTeacherHours : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void countsEachPeriodOfADayOnce()
    {
        const QList<RegisterMark> marks {
            // Two classes taught together in period 2, one register of them extra.
            {u"ann"_s, u"2026-03-02"_s, 2, false},
            {u"ann"_s, u"2026-03-02"_s, 2, true},
            {u"ann"_s, u"2026-03-02"_s, 3, false},
            {u"ann"_s, u"2026-03-04"_s, 2, false},
            {u"bob"_s, u"2026-03-01"_s, 1, false},
        };
        const QHash<QString, RegisterTally> tallies = tallyRegisters(marks);
        QCOMPARE(tallies.value(u"ann"_s), (RegisterTally {3, 1, u"2026-03-04"_s}));
        QCOMPARE(tallies.value(u"bob"_s), (RegisterTally {1, 0, u"2026-03-01"_s}));
        QVERIFY(!tallies.contains(u"eve"_s));
        QCOMPARE(tallyRegisters({}).size(), 0);
    }

    void turnsPeriodsIntoHours()
    {
        const TeacherHours ten {.name = u"Ann"_s, .periods = 10, .minutesPerPeriod = 40};
        QCOMPARE(ten.hours(), 400 / 60.0);
        const TeacherHours none {.name = u"Eve"_s, .minutesPerPeriod = 40};
        QCOMPARE(none.hours(), 0.0);
        // Exact minutes summed before dividing: 7 × 40 twice is 560 minutes, 9.33 hours.
        const TeacherHours seven {.name = u"Bob"_s, .periods = 7, .minutesPerPeriod = 40};
        QCOMPARE(totalHours({seven, seven, none}), 560 / 60.0);
    }

    void fallsBackTo45Minutes()
    {
        QCOMPARE(periodMinutesOr45(std::nullopt), 45);
        QCOMPARE(periodMinutesOr45(0), 45);
        QCOMPARE(periodMinutesOr45(-5), 45);
        QCOMPARE(periodMinutesOr45(40), 40);
    }
};

QTEST_APPLESS_MAIN(TestTeacherHours)
#include "test_teacher_hours.moc"
