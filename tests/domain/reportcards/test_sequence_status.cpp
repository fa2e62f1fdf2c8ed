// Mark entry windows: the state of a sequence for a class and subject on a day, and the preselected sequence.
#include "quillora_domain/reportcards/sequence_status.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::reportcards;
namespace status = quillora::reportcards::SequenceStatus;

using Windows = QList<SequenceWindow>;
using Reopens = QList<SequenceReopen>;
using OptionalId = std::optional<QString>;
// The aliases declared here are the column types of the tables below, so these lines must come
// before the first addColumn.
Q_DECLARE_METATYPE(Windows)
Q_DECLARE_METATYPE(Reopens)
Q_DECLARE_METATYPE(EntryState)
Q_DECLARE_METATYPE(OptionalId)

namespace {

// The place most rows ask about. Helper defaults name the same level and class, so a row differs
// only in what it spells out.
const EntryPlace kPlace {.levelId = u"form2"_s, .classId = u"2a"_s, .subjectId = u"maths"_s};

// The fixed year keeps results independent of the day the tests run.
QDate day(int month, int dayOfMonth)
{
    return QDate(2026, month, dayOfMonth);
}

// Noon of a day, local time.
QDateTime noon(int month, int dayOfMonth)
{
    return QDateTime(day(month, dayOfMonth), QTime(12, 0));
}

// A window starting on 1 March, teaching until 20 March, entry until the given day of March.
SequenceWindow window(
    const QString& sequenceId, std::optional<QString> classId, int closesOn = 25, const QString& levelId = u"form2"_s)
{
    // The braces follow the field order of SequenceWindow: end of teaching, end of entry, level,
    // sequence, start, class. Three fields are dates, so a swapped pair would compile. An empty
    // classId makes the window hold for the whole level.
    return {day(3, 20), day(3, closesOn), levelId, sequenceId, day(3, 1), std::move(classId)};
}

// Grants are for sequence s1 only. An empty subjectId covers every subject, and an empty revoked
// means the grant still stands.
SequenceReopen grant(std::optional<QString> subjectId, const QDateTime& until, std::optional<QDateTime> revoked = {},
    const QString& classId = u"2a"_s)
{
    return {until, std::move(revoked), u"s1"_s, classId, std::move(subjectId)};
}

} // namespace

// Each _data slot supplies the rows for the slot it is named after; windowFor() has none and runs
// once.
class TestSequenceStatus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entry_data()
    {
        QTest::addColumn<Windows>("windows");
        QTest::addColumn<Reopens>("reopens");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<EntryState>("expected");
        const Windows level {window(u"s1"_s, std::nullopt)};
        const Reopens none;
        // Two days after the default closing day of 25 March, so without a valid grant the state
        // is closed.
        const QDateTime afterClose = noon(3, 27);

        // The only window belongs to s2, so s1 has none anywhere. A window for s1 at another level
        // or class, as in the next two rows, gives notApplicable instead.
        QTest::newRow("no window at all")
            << Windows {window(u"s2"_s, std::nullopt)} << none << noon(3, 10) << EntryState::unscheduled;
        QTest::newRow("only another level's window") << Windows {window(u"s1"_s, std::nullopt, 25, u"form5"_s)} << none
                                                     << noon(3, 10) << EntryState::notApplicable;
        QTest::newRow("only another class's window")
            << Windows {window(u"s1"_s, u"2b"_s)} << none << noon(3, 10) << EntryState::notApplicable;
        QTest::newRow("before the start") << level << none << noon(2, 28) << EntryState::notYetOpen;
        // The start day counts from its first minute.
        QTest::newRow("first day") << level << none << QDateTime(day(3, 1), QTime(0, 0)) << EntryState::open;
        // 22 March lies after teaching ends on the 20th but before entry ends on the 25th; only
        // the second date closes entry.
        QTest::newRow("after teaching, before closing") << level << none << noon(3, 22) << EntryState::open;
        // The closing day counts to its end, and the row after this one closes at midnight.
        QTest::newRow("last day of entry, late evening")
            << level << none << QDateTime(day(3, 25), QTime(23, 59)) << EntryState::open;
        QTest::newRow("the next day") << level << none << QDateTime(day(3, 26), QTime(0, 0)) << EntryState::closed;
        // The class window ended on the 10th, so the 20th is closed even though the level window
        // runs to the 30th.
        QTest::newRow("class window beats a later level window")
            << Windows {window(u"s1"_s, u"2a"_s, 10), window(u"s1"_s, std::nullopt, 30)} << none << noon(3, 20)
            << EntryState::closed;
        // List order and dates are both reversed from the row above, so neither position nor the
        // earlier closing date decides: the class window does.
        QTest::newRow("class window beats an earlier level window") << Windows {window(u"s1"_s, std::nullopt, 10),
            window(u"s1"_s, u"2a"_s, 30)} << none << noon(3, 20) << EntryState::open;
        // Between two windows of the same kind the later in the list wins, here the one that
        // closed on the 10th, not the one with the later date.
        QTest::newRow("the last level window counts")
            << Windows {window(u"s1"_s, std::nullopt, 30), window(u"s1"_s, std::nullopt, 10)} << none << noon(3, 20)
            << EntryState::closed;
        QTest::newRow("grant for every subject")
            << level << Reopens {grant(std::nullopt, noon(4, 1))} << afterClose << EntryState::reopened;
        QTest::newRow("grant for the subject")
            << level << Reopens {grant(u"maths"_s, noon(4, 1))} << afterClose << EntryState::reopened;
        QTest::newRow("grant for another subject")
            << level << Reopens {grant(u"art"_s, noon(4, 1))} << afterClose << EntryState::closed;
        QTest::newRow("grant for another class")
            << level << Reopens {grant(std::nullopt, noon(4, 1), std::nullopt, u"2b"_s)} << afterClose
            << EntryState::closed;
        // Revoked on the 26th, a day before the moment asked about, although the grant would have
        // run to 1 April.
        QTest::newRow("revoked grant") << level << Reopens {grant(std::nullopt, noon(4, 1), noon(3, 26))} << afterClose
                                       << EntryState::closed;
        // The grant ends at exactly the moment asked about, noon on the 27th, so its end is
        // exclusive, unlike the closing day of a window.
        QTest::newRow("expired grant") << level << Reopens {grant(std::nullopt, noon(3, 27))} << afterClose
                                       << EntryState::closed;
        // Grants matter only after closing; before the start on 1 March the state stays
        // notYetOpen.
        QTest::newRow("a grant does not open early")
            << level << Reopens {grant(std::nullopt, noon(4, 1))} << noon(2, 1) << EntryState::notYetOpen;
        // Without a window there is nothing to reopen, so the grant is ignored.
        QTest::newRow("a grant does not schedule")
            << Windows {} << Reopens {grant(std::nullopt, noon(4, 1))} << afterClose << EntryState::unscheduled;
    }
    void entry()
    {
        QFETCH(Windows, windows);
        QFETCH(Reopens, reopens);
        QFETCH(QDateTime, now);
        // QTEST reads the expected column by its name, which is why it is not fetched above.
        QTEST(status::entry(windows, reopens, u"s1"_s, kPlace, now), "expected");
    }

    void windowFor()
    {
        const Windows windows {
            window(u"s1"_s, std::nullopt, 10), window(u"s1"_s, u"2a"_s, 12), window(u"s2"_s, u"2a"_s, 14)};
        // windows[0] also fits form2 and stands earlier, but the window naming class 2a is
        // preferred.
        QCOMPARE(status::windowFor(windows, u"s1"_s, kPlace), windows[1]);
        // Class 2c has no window of its own and falls back to the level window. The lookup works
        // without a subjectId.
        QCOMPARE(status::windowFor(windows, u"s1"_s, {.levelId = u"form2"_s, .classId = u"2c"_s}), windows[0]);
        QCOMPARE(status::windowFor(windows, u"s3"_s, kPlace), std::nullopt);
    }

    void defaultSequence_data()
    {
        QTest::addColumn<Windows>("windows");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<OptionalId>("expected");
        // s1 teaches in February and closes on 25 February; s2 teaches 1 to 20 March and closes on 25 March.
        SequenceWindow february = window(u"s1"_s, std::nullopt);
        // The helper always starts in March, so the three dates are moved to February by hand.
        february.startsOn = day(2, 1);
        february.endsOn = day(2, 20);
        february.entryClosesOn = day(2, 25);
        const SequenceWindow march = window(u"s2"_s, std::nullopt);

        // On 10 March s1 has been closed since 25 February, and s2 is being taught.
        QTest::newRow("the first closed, the second running")
            << Windows {february, march} << noon(3, 10) << OptionalId(u"s2"_s);
        // On 23 February the teaching of s1 has ended but entry runs to the 25th, and s2 has not
        // started.
        QTest::newRow("none running, the first still open")
            << Windows {february, march} << noon(2, 23) << OptionalId(u"s1"_s);
        SequenceWindow lateEntry = february;
        lateEntry.entryClosesOn = day(3, 25);
        // On 10 March both accept marks and s1 comes first, yet s2 wins because it is still being
        // taught.
        QTest::newRow("running beats open") << Windows {lateEntry, march} << noon(3, 10) << OptionalId(u"s2"_s);
        // s1 is closed and s2 has no window, so the unscheduled s2 is chosen over nothing.
        QTest::newRow("none running or open: the first unscheduled")
            << Windows {february} << noon(4, 1) << OptionalId(u"s2"_s);
        // Both have windows and both are closed, so nothing is preselected.
        QTest::newRow("all closed") << Windows {february, march} << noon(4, 1) << OptionalId();
    }
    void defaultSequence()
    {
        QFETCH(Windows, windows);
        QFETCH(QDateTime, now);
        // The order of the ids is the order in which "first" is judged.
        QTEST(status::defaultSequence(windows, {u"s1"_s, u"s2"_s}, kPlace, now), "expected");
    }
};

QTEST_GUILESS_MAIN(TestSequenceStatus)
#include "test_sequence_status.moc"
