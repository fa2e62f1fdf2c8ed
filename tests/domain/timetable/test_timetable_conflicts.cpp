// Conflict detection: teacher clashes across classes, classes with several lessons in one cell, their texts and
// their order.
#include "quillora_domain/timetable/timetable_conflicts.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::domain::timetable;

using Slots = QList<ConflictSlot>;
using Conflicts = QList<TimetableConflict>;
Q_DECLARE_METATYPE(Slots)
Q_DECLARE_METATYPE(Conflicts)

namespace {

// Only the class, day and period are required. Without a className the id doubles as the name, so
// most rows can write "6A" once. A lesson without a teacher carries nullopt, not an empty string.
ConflictSlot lesson(const char* classId, int day, int period, const char* teacher = nullptr,
    const char* teacherName = nullptr, const char* className = nullptr)
{
    // The null check is needed because fromUtf8(nullptr) yields a null QString, which would still
    // count as a teacher that is present.
    const auto text = [](const char* value) { return value ? std::optional(QString::fromUtf8(value)) : std::nullopt; };
    return {QString::fromLatin1(classId), className ? QString::fromUtf8(className) : QString::fromLatin1(classId), day,
        period, text(teacher), text(teacherName)};
}

TimetableConflict teacherClash(int day, int period, const QString& message)
{
    return {ConflictKind::teacherDoubleBooked, day, period, message};
}

TimetableConflict classClash(int day, int period, const QString& message)
{
    return {ConflictKind::classDoubleBooked, day, period, message};
}

} // namespace

class TestTimetableConflicts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void detects_data()
    {
        QTest::addColumn<Slots>("slots");
        QTest::addColumn<Conflicts>("expected");
        QTest::newRow("no slots") << Slots {} << Conflicts {};
        QTest::newRow("a teacher in 6A and 6B")
            << Slots {lesson("6A", 2, 3, "t1", "Mrs Ndi"), lesson("6B", 2, 3, "t1", "Mrs Ndi")}
            << Conflicts {teacherClash(2, 3, u"Mrs Ndi is booked in 6A, 6B on Tue P3"_s)};
        // The lesson without a teacher counts as well, which makes three. The other two have
        // different teachers, so no teacher clash joins the result.
        QTest::newRow("three lessons of 6A") << Slots {lesson("6A", 1, 1, "t1"), lesson("6A", 1, 1, "t2"),
            lesson("6A", 1, 1)} << Conflicts {classClash(1, 1, u"6A has 3 lessons on Mon P1"_s)};
        // A teacher clash takes at least two different classes in the cell. Here both lessons
        // belong to 6A, so the same cell is reported once and not under both kinds.
        QTest::newRow("one teacher twice in one class is a class clash only")
            << Slots {lesson("6A", 1, 2, "t1", "Mr Abi"), lesson("6A", 1, 2, "t1", "Mr Abi")}
            << Conflicts {classClash(1, 2, u"6A has 2 lessons on Mon P2"_s)};
        // The result is one conflict per teacher and cell, not one for each pair of classes. The
        // later two lessons carry no name, and the message takes it from the first.
        QTest::newRow("three classes make one clash")
            << Slots {lesson("6A", 3, 1, "t1", "Mr Abi"), lesson("6B", 3, 1, "t1"), lesson("6C", 3, 1, "t1")}
            << Conflicts {teacherClash(3, 1, u"Mr Abi is booked in 6A, 6B, 6C on Wed P1"_s)};
        // The first lesson has no teacher name, so the text says "A teacher" although the second
        // one carries Mr Abi. Classes c1 and c2 share the name Form 1 but not the id: the name is
        // listed once, and no class clash arises because each id has a single lesson.
        QTest::newRow("no teacher name; two classes of one name appear once")
            << Slots {lesson("c1", 4, 2, "t1", nullptr, "Form 1"), lesson("c2", 4, 2, "t1", "Mr Abi", "Form 1"),
                   lesson("c3", 4, 2, "t1", nullptr, "Form 2")}
            << Conflicts {teacherClash(4, 2, u"A teacher is booked in Form 1, Form 2 on Thu P2"_s)};
        // Two empty teachers must not be grouped as if they were one person.
        QTest::newRow("lessons without a teacher never clash as teachers")
            << Slots {lesson("6A", 1, 1), lesson("6B", 1, 1)} << Conflicts {};
        // Days 0 and 8 have no weekday name, so the text falls back to the number. Such lessons
        // are still checked and not dropped.
        QTest::newRow("days outside the week")
            << Slots {lesson("6A", 0, 1), lesson("6A", 0, 1), lesson("6A", 8, 2), lesson("6A", 8, 2)}
            << Conflicts {classClash(0, 1, u"6A has 2 lessons on Day 0 P1"_s),
                   classClash(8, 2, u"6A has 2 lessons on Day 8 P2"_s)};
        // The input starts with Friday to show that the order does not come from it. Kind ranks
        // above time: the Friday teacher clash precedes the Monday class clash. Monday P1 yields
        // both kinds, since t1 is in 6A and 6B while 6A also has t3.
        QTest::newRow("teacher clashes first, then by day and period")
            << Slots {lesson("6A", 5, 6, "t2", "B"), lesson("6A", 1, 1, "t1", "A"), lesson("6A", 1, 1, "t3"),
                   lesson("6B", 1, 1, "t1", "A"), lesson("6C", 5, 6, "t2", "B")}
            << Conflicts {teacherClash(1, 1, u"A is booked in 6A, 6B on Mon P1"_s),
                   teacherClash(5, 6, u"B is booked in 6A, 6C on Fri P6"_s),
                   classClash(1, 1, u"6A has 2 lessons on Mon P1"_s)};
        // Names that look like placeholders would be replaced if the message were built by chained
        // QString::arg calls, as a later call also searches the text inserted before.
        QTest::newRow("names are kept as typed")
            << Slots {lesson("6A", 1, 1, "t1", "%1 %2", "%3"), lesson("6B", 1, 1, "t1", "x", "6B")}
            << Conflicts {teacherClash(1, 1, u"%1 %2 is booked in %3, 6B on Mon P1"_s)};
    }
    void detects()
    {
        QFETCH(Slots, slots);
        QFETCH(Conflicts, expected);
        const auto conflicts = detectConflicts(slots);
        QStringList messages;
        for (const auto& conflict : conflicts)
            messages.append(conflict.message);
        QStringList expectedMessages;
        for (const auto& conflict : expected)
            expectedMessages.append(conflict.message);
        // QCOMPARE leaves the test at the first mismatch. Comparing the messages first makes a
        // failure show readable text; the second comparison then covers kind, day and period too.
        QCOMPARE(messages, expectedMessages);
        QCOMPARE(conflicts, expected);
    }

    void kindText()
    {
        QCOMPARE(conflictKindText(ConflictKind::teacherDoubleBooked), u"ConflictKind.teacherDoubleBooked"_s);
        QCOMPARE(conflictKindText(ConflictKind::classDoubleBooked), u"ConflictKind.classDoubleBooked"_s);
    }
};

QTEST_GUILESS_MAIN(TestTimetableConflicts)
#include "test_timetable_conflicts.moc"
