// The mark sheet's state over a temporary database with a fake clock: loading the term's columns, the per-cell
// autosave, focus-out normalisation, failed writes, the write-access table, the entry lock of every column
// operation and the leaders' reopening.
#include "features/assessment/presentation/mark_sheet_state.h"

#include "core/async/run_task.h"
#include "core/widgets/interface_texts.h"
#include "data/local/power_sync_db.h"
#include "l10n/catalogues.h"
#include "support/fake_clock.h"
#include "support/local_database_fixture.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using namespace quillora::assessment;

namespace {

// A school with a current term T1 (open sequence S1, closed sequence S2), last year's term T0 (sequence S0), a
// class C1 of level L1 whose maths offering O1 is taught by P1, a class master P2 and a principal P3.
const QStringList kSchool {
    u"INSERT INTO term (id, school_id, name, sequence, is_current) VALUES ('T1', 'sch', 'Term 1', 1, 1)"_s,
    u"INSERT INTO term (id, school_id, name, sequence, is_current) VALUES ('T0', 'sch', 'Old term', 1, 0)"_s,
    u"INSERT INTO sequence (id, term_id, name, sort_order) VALUES ('S1', 'T1', 'Sequence 1', 1)"_s,
    u"INSERT INTO sequence (id, term_id, name, sort_order) VALUES ('S2', 'T1', 'Sequence 2', 2)"_s,
    u"INSERT INTO sequence (id, term_id, name, sort_order) VALUES ('S0', 'T0', 'Old sequence', 1)"_s,
    u"INSERT INTO sequence_window (id, sequence_id, level_id, starts_on, ends_on, entry_closes_on) "
    "VALUES ('w1', 'S1', 'L1', '2024-09-01', '2024-09-30', '2024-10-05')"_s,
    u"INSERT INTO sequence_window (id, sequence_id, level_id, starts_on, ends_on, entry_closes_on) "
    "VALUES ('w2', 'S2', 'L1', '2024-06-01', '2024-06-30', '2024-07-05')"_s,
    u"INSERT INTO level (id, school_id, name) VALUES ('L1', 'sch', 'Form 1')"_s,
    u"INSERT INTO sub_class (id, school_id, level_id, name, class_master_person_id) "
    "VALUES ('C1', 'sch', 'L1', 'Form 1A', 'P2')"_s,
    u"INSERT INTO subject (id, school_id, name) VALUES ('SUB', 'sch', 'Maths')"_s,
    u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, term_id, teacher_person_id) "
    "VALUES ('O1', 'sch', 'SUB', 'C1', 'T1', 'P1')"_s,
    u"INSERT INTO person (id, auth_user_id) VALUES ('P1', 'u1'), ('P2', 'u2'), ('P3', 'u3'), ('P4', 'u4')"_s,
    u"INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('ts1', 'sch', 'P1', 'SUB')"_s,
    u"INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('ts4', 'sch', 'P4', 'SUB')"_s,
    u"INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id, student_code) "
    "VALUES ('ST1', 'sch', 'Ada', 'Abe', 'C1', 'A1'), ('ST2', 'sch', 'Bea', 'Bell', 'C1', 'B2')"_s,
    u"INSERT INTO assessment (id, school_id, subject_offering_id, term_id, sequence_id, name, kind, max_score, "
    "created_at) VALUES ('A1', 'sch', 'O1', 'T1', 'S1', 'Test 1', 'test', 20, '2024-09-01T00:00:01Z')"_s,
    u"INSERT INTO assessment (id, school_id, subject_offering_id, term_id, sequence_id, name, kind, max_score, "
    "created_at) VALUES ('A2', 'sch', 'O1', 'T1', 'S1', 'Test 2', 'test', 30, '2024-09-01T00:00:02Z')"_s,
    u"INSERT INTO assessment (id, school_id, subject_offering_id, term_id, sequence_id, name, kind, max_score, "
    "created_at) VALUES ('A3', 'sch', 'O1', 'T1', 'S2', 'Closed test', 'test', 20, '2024-09-01T00:00:03Z')"_s,
    u"INSERT INTO assessment (id, school_id, subject_offering_id, term_id, sequence_id, name, kind, max_score, "
    "created_at) VALUES ('A0', 'sch', 'O1', 'T0', 'S0', 'Last year', 'test', 20, '2023-09-01T00:00:00Z')"_s,
};

// Cell keys join a pupil's id and a column's id with a bar. This one is Ada Abe in Test 1, a
// column of the open sequence S1 with a maximum of 20.
const QString kCell = u"ST1|A1"_s;

} // namespace

// Qt Test runs every case on one instance of this class, so the fake clock runs on from case to
// case while the database and the sheet are replaced. Cases therefore measure time only relative
// to their own start. Most of them go through open(), type into cells, move the clock past the 650
// ms autosave delay and then read the result back with SQL, so a passing check covers the stored
// row and not just the sheet's own memory.
class TestMarkSheetState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each case and again before each data row, so a row never sees marks or schema
    // changes left by the previous one.
    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        for (const QString& statement : kSchool)
            m_database->execute(statement);
    }
    // The sheet goes first because destroying it can still write a pending edit, and that write
    // needs the open database.
    void cleanup()
    {
        m_sheet.reset();
        m_database.reset();
    }

    // A0 hangs on the same offering O1 as the other three columns. Only its term T0 and sequence
    // S0 set it apart, so a load that filtered by offering alone would show four columns here.
    void loadsOnlyThisTermsColumnsAndPupils()
    {
        open(u"u1"_s, {u"teacher"_s});
        QCOMPARE(m_sheet->offeringId(), std::optional<QString>(u"O1"_s));
        QStringList names;
        for (const MarkColumn& column : m_sheet->columns())
            names.append(column.name);
        QCOMPARE(names, QStringList({u"Test 1"_s, u"Test 2"_s, u"Closed test"_s}));
        QCOMPARE(m_sheet->students().size(), 2);
        QCOMPARE(m_sheet->students()[0].name, u"Ada Abe"_s);
        QVERIFY(m_sheet->canWrite());
        QCOMPARE(m_sheet->saveState(), SaveState::idle);
    }

    // Each keystroke restarts the cell's delay. The second one comes at 300 ms, so the write is
    // due at 950 ms: nothing is stored at 949 ms, and the last millisecond triggers it. One queued
    // write shows that the intermediate "1" was never saved by itself.
    void typingTwoDigitsWritesOneInsert()
    {
        open(u"u1"_s, {u"teacher"_s});
        m_sheet->edit(kCell, u"1"_s);
        m_clock.advance(300ms);
        m_sheet->edit(kCell, u"15"_s);
        m_clock.advance(649ms);
        QCOMPARE(markCount(), 0);
        m_clock.advance(1ms);
        QTRY_COMPARE(m_sheet->saveState(), SaveState::saved);
        QCOMPARE(m_database->value(u"SELECT score FROM mark WHERE assessment_id = 'A1'"_s), u"15"_s);
        QCOMPARE(markWrites(), 1);
    }

    // The delay is kept per cell. ST1 is typed at 0 ms and due at 650 ms, ST2 is typed at 400 ms
    // and due at 1050 ms. With one shared delay, the second keystroke would have pushed the first
    // cell's write back and the count at 650 ms would be 0.
    void twoCellsSaveEachAfterItsOwnLastKeystroke()
    {
        open(u"u1"_s, {u"teacher"_s});
        m_sheet->edit(kCell, u"12"_s);
        m_clock.advance(400ms);
        m_sheet->edit(u"ST2|A1"_s, u"9"_s);
        m_clock.advance(250ms);
        QTRY_COMPARE(markCount(), 1);
        QCOMPARE(m_database->value(u"SELECT student_id FROM mark"_s), u"ST1"_s);
        m_clock.advance(399ms);
        QCOMPARE(markCount(), 1);
        m_clock.advance(1ms);
        QTRY_COMPARE(markCount(), 2);
    }

    // An emptied cell loses its row only if nothing else is in it. m1 has no remark and is
    // deleted, while m2 carries "Sick" and stays with a NULL score.
    void emptyingACellDeletesOrKeepsTheRemark()
    {
        m_database->execute(u"INSERT INTO mark (id, school_id, assessment_id, student_id, score, remark) VALUES "
                            "('m1', 'sch', 'A1', 'ST1', 12, NULL), ('m2', 'sch', 'A1', 'ST2', 8, 'Sick')"_s);
        open(u"u1"_s, {u"teacher"_s});
        // A stored mark is shown with its decimal, 12.0, whereas typed text is kept as typed until
        // it is reloaded.
        QCOMPARE(m_sheet->text(kCell), u"12.0"_s);
        m_sheet->edit(kCell, QString());
        m_sheet->edit(u"ST2|A1"_s, QString());
        m_clock.advance(650ms);
        QTRY_COMPARE(m_sheet->saveState(), SaveState::saved);
        QCOMPARE(markCount(), 1);
        QCOMPARE(m_database->value(u"SELECT remark FROM mark WHERE id = 'm2'"_s), u"Sick"_s);
        QCOMPARE(m_database->value(u"SELECT score IS NULL FROM mark WHERE id = 'm2'"_s), u"1"_s);
    }

    void pendingEditsAreWrittenWhenTheSheetGoes_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("closing") << 0;
        QTest::newRow("reloading") << 1;
        QTest::newRow("changing class") << 2;
    }
    // The clock stops at 100 ms and is never moved to the 650 ms mark, so the stored row can only
    // come from the sheet writing its pending edits as it closes, reloads or changes class.
    void pendingEditsAreWrittenWhenTheSheetGoes()
    {
        QFETCH(int, way);
        open(u"u1"_s, {u"teacher"_s});
        m_sheet->edit(kCell, u"14"_s);
        m_clock.advance(100ms);
        if (way == 0)
            m_sheet.reset();
        else if (way == 1)
            async::runTask(m_sheet->loadGrid(u"O1"_s));
        else
            async::runTask(m_sheet->chooseClass(std::nullopt));
        QTRY_COMPARE(markCount(), 1);
        QCOMPARE(m_database->value(u"SELECT score FROM mark"_s), u"14"_s);
        // The form 14.0 instead of the typed 14 shows that the cell was read back from the
        // database, so the pending edit was written before the reload read the marks. In the
        // closing row there is no sheet left to ask.
        if (way == 1)
            QCOMPARE(m_sheet->text(kCell), u"14.0"_s);
    }

    void anErroneousTextKeepsTheStoredMark()
    {
        m_database->execute(u"INSERT INTO mark (id, school_id, assessment_id, student_id, score) "
                            "VALUES ('m1', 'sch', 'A1', 'ST1', 12)"_s);
        open(u"u1"_s, {u"teacher"_s});
        // Counted after the seeding insert and compared as a difference, so a queue entry made by
        // the seed itself does not matter.
        const int before = markWrites();
        m_sheet->edit(kCell, u"=8+"_s);
        m_clock.advance(650ms);
        QCOMPARE(m_sheet->eval(kCell).error, std::optional<QString>(u"Not a number"_s));
        QCOMPARE(m_database->value(u"SELECT score FROM mark"_s), u"12"_s);
        QCOMPARE(markWrites(), before);
    }

    // The trigger makes the database itself refuse the insert, so the failure arrives through the
    // normal write path. The typed 11 must stay in the cell although no row exists, or the teacher
    // would lose the entry.
    void aFailedWriteShowsTheErrorState()
    {
        open(u"u1"_s, {u"teacher"_s});
        m_database->execute(u"CREATE TRIGGER refuse_mark BEFORE INSERT ON mark BEGIN SELECT RAISE(ABORT, 'disk "
                            "full'); END"_s);
        m_sheet->edit(kCell, u"11"_s);
        m_clock.advance(650ms);
        QTRY_COMPARE(m_sheet->saveState(), SaveState::error);
        QCOMPARE(m_sheet->text(kCell), u"11"_s);
        QCOMPARE(markCount(), 0);
    }

    // Leaving a cell replaces a formula by its result, 8+9 becoming 17, and cuts a mark above the
    // column's maximum down to it, 25 becoming 20. Text that can't be evaluated is left alone so
    // that it can be corrected.
    void focusOutNormalisesTheText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("formula") << u"=8+9"_s << u"17"_s;
        QTest::newRow("above the maximum") << u"25"_s << u"20"_s;
        QTest::newRow("error stays") << u"=8+"_s << u"=8+"_s;
    }
    void focusOutNormalisesTheText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        open(u"u1"_s, {u"teacher"_s});
        m_sheet->focusIn(kCell);
        m_sheet->edit(kCell, typed);
        m_sheet->focusOut(kCell);
        QCOMPARE(m_sheet->text(kCell), shown);
        m_clock.advance(650ms);
        // An erroneous text is never written, so waiting for the saved state in that row would
        // only run into the timeout.
        if (m_sheet->eval(kCell).error)
            return;
        QTRY_COMPARE(m_sheet->saveState(), SaveState::saved);
        QCOMPARE(m_database->value(u"SELECT score FROM mark"_s), shown);
    }

    // u3 appears as IT officer and as principal, so those two rows differ by role alone. u4 is
    // qualified in Maths through ts4, but O1 is assigned to P1, and qualification does not
    // outweigh an assigned teacher.
    void writeAccessFollowsTheRoles_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<bool>("writes");
        QTest::newRow("IT officer") << u"u3"_s << QStringList {u"school_it"_s} << true;
        QTest::newRow("the offering's teacher") << u"u1"_s << QStringList {u"teacher"_s} << true;
        QTest::newRow("qualified, other teacher's offering") << u"u4"_s << QStringList {u"teacher"_s} << false;
        QTest::newRow("class master") << u"u2"_s << QStringList {u"class_master"_s} << true;
        QTest::newRow("principal with neither") << u"u3"_s << QStringList {u"principal"_s} << false;
    }
    void writeAccessFollowsTheRoles()
    {
        QFETCH(QString, user);
        QFETCH(QStringList, roles);
        QFETCH(bool, writes);
        // Offering selection is forced here because a user without a link to the class may have
        // none after start, and the rows that must be refused still need a loaded grid to type
        // into.
        open(user, roles, true);
        QCOMPARE(m_sheet->canWrite(), writes);
        m_sheet->edit(kCell, u"10"_s);
        m_clock.advance(650ms);
        if (writes)
            QTRY_COMPARE(markCount(), 1);
        // For the rows without access this is the real check: canWrite() being false is not
        // enough, the edit itself must leave no row behind.
        QCOMPARE(markCount(), writes ? 1 : 0);
    }

    // The state's texts are read from the interface catalogue when they are asked for: after a change of language
    // they are the new language's, and the catalogue of before, gone, is never read.
    void itsTextsFollowALanguageSwitch()
    {
        open(u"u1"_s, {u"teacher"_s});
        m_sheet->edit(kCell, u"abc"_s);
        QCOMPARE(m_sheet->lockText(u"A3"_s), std::optional(u"Locked"_s));
        widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(QLocale::French)));
        QCOMPARE(m_sheet->lockText(u"A3"_s), std::optional(u"Verrouillé"_s));
        QVERIFY(m_sheet->cellProblem(kCell).value_or(QString()).startsWith(u"Ce n’est pas une note"_s));
        // The catalogue is set for the whole process, so the default one is put back for the cases
        // that follow.
        widgets::setUiTexts(l10n::l10nFor());
        QCOMPARE(m_sheet->lockText(u"A3"_s), std::optional(u"Locked"_s));
    }

    // Counterpart of the refused u4 row in the access table: the same teacher with the same
    // qualification may write once the offering has no teacher of its own.
    void anUnassignedOfferingIsWrittenByAQualifiedTeacher()
    {
        m_database->execute(u"UPDATE subject_offering SET teacher_person_id = NULL"_s);
        open(u"u4"_s, {u"teacher"_s});
        QVERIFY(m_sheet->canWrite());
    }

    void everyOperationOnAClosedColumnIsRefused()
    {
        m_database->execute(u"INSERT INTO mark (id, school_id, assessment_id, student_id, score) "
                            "VALUES ('m3', 'sch', 'A3', 'ST1', 7)"_s);
        open(u"u1"_s, {u"teacher"_s});
        QVERIFY(m_sheet->locked(u"A3"_s));
        QVERIFY(!m_sheet->locked(u"A1"_s));
        QVERIFY(!m_sheet->cellWritable(u"A3"_s));
        // The column operations return the reason for a refusal as text, and nothing when they
        // succeed, so the same value is expected from each call below.
        const std::optional<QString> lock(u"Locked"_s);
        QCOMPARE(m_sheet->lockText(u"A3"_s), lock);
        QCOMPARE(async::runTask(m_sheet->renameColumn(u"A3"_s, u"New"_s)), lock);
        QCOMPARE(async::runTask(m_sheet->setMax(u"A3"_s, u"40"_s)), lock);
        QCOMPARE(async::runTask(m_sheet->setRule(u"A3"_s, u"average"_s, QString())), lock);
        QCOMPARE(async::runTask(m_sheet->fillColumn(u"A3"_s, u"10"_s)), lock);
        QCOMPARE(async::runTask(m_sheet->clearColumn(u"A3"_s)), lock);
        QCOMPARE(async::runTask(m_sheet->deleteColumn(u"A3"_s)), lock);
        // Unlike the operations above, an edit returns no refusal. Passing the delay and letting
        // the event loop run gives a write the chance to happen, so the unchanged mark of 7 means
        // something.
        m_sheet->edit(u"ST1|A3"_s, u"18"_s);
        m_clock.advance(650ms);
        QCoreApplication::processEvents();
        QCOMPARE(m_database->value(u"SELECT name || '/' || max_score FROM assessment WHERE id = 'A3'"_s),
            u"Closed test/20.0"_s);
        QCOMPARE(m_database->value(u"SELECT group_concat(score) FROM mark WHERE assessment_id = 'A3'"_s), u"7.0"_s);
    }

    void aPrincipalsReopenGrantsSeventyTwoHours()
    {
        // The principal's role alone gives no write access, as the access table shows. Being class
        // master of C1 as well lets P3 rename the column at the end, once the lock is lifted.
        m_database->execute(u"UPDATE sub_class SET class_master_person_id = 'P3'"_s);
        open(u"u3"_s, {u"principal"_s});
        QVERIFY(m_sheet->canReopen());
        QVERIFY(m_sheet->locked(u"A3"_s));
        const QDateTime until = m_sheet->defaultReopenEnd();
        // 72 hours from now, to the second, in UTC.
        QCOMPARE(until.toSecsSinceEpoch() - m_clock.now().toSecsSinceEpoch(), 72 * 3600);
        QCOMPARE(until.time().msec(), 0);
        // The blank reason must be stored as NULL, not as two spaces.
        QVERIFY(async::runTask(m_sheet->reopen(u"S2"_s, until, u"  "_s)));
        // The end is stored as UTC text with milliseconds, which are zero because the default end
        // is cut to whole seconds.
        QCOMPARE(m_database->value(u"SELECT open_until FROM sequence_reopen"_s),
            until.toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s));
        QVERIFY(m_database->value(u"SELECT open_until FROM sequence_reopen"_s).endsWith(u".000Z"_s));
        QCOMPARE(m_database->value(u"SELECT reason IS NULL FROM sequence_reopen"_s), u"1"_s);
        // A reopening is recorded for one subject in one class, not for the sequence as a whole.
        QCOMPARE(m_database->value(u"SELECT subject_id || ' ' || sub_class_id FROM sequence_reopen"_s), u"SUB C1"_s);
        // The lock falls without reloading the grid, and the rename that a closed column refuses
        // now returns no text.
        QVERIFY(!m_sheet->locked(u"A3"_s));
        QCOMPARE(m_sheet->entryState(u"S2"_s), std::optional(reportcards::EntryState::reopened));
        QCOMPARE(async::runTask(m_sheet->renameColumn(u"A3"_s, u"Retake"_s)), std::nullopt);
        QCOMPARE(m_database->value(u"SELECT name FROM assessment WHERE id = 'A3'"_s), u"Retake"_s);
    }

    // A class master may write marks but not reopen a sequence. The call is made even though
    // canReopen() is false, to check that reopen() refuses by itself and does not rely on its
    // caller having asked.
    void onlyLeadersMayReopen()
    {
        open(u"u2"_s, {u"teacher"_s, u"class_master"_s});
        QVERIFY(!m_sheet->canReopen());
        QVERIFY(!async::runTask(m_sheet->reopen(u"S2"_s, m_sheet->defaultReopenEnd(), QString())));
        QCOMPARE(m_database->value(u"SELECT count(*) FROM sequence_reopen"_s), u"0"_s);
    }

    void columnsAreAddedOnlyToOpenSequences()
    {
        open(u"u1"_s, {u"teacher"_s});
        const std::optional<ColumnChoice> choice = m_sheet->columnChoice();
        QVERIFY(choice);
        QCOMPARE(choice->openSequences.size(), 1);
        QCOMPARE(choice->preselected, std::optional<QString>(u"S1"_s));
        // Three columns are loaded, and the suggestion carries the next number, 4.
        QCOMPARE(choice->suggestedName, u"Sequence 4"_s);
        // The first request has a blank name and an unreadable maximum, which become "Assessment"
        // and 20. The second is a sequence column without a name: it takes the sequence's name,
        // keeps its maximum of 40 and gets the rule "direct". The third aims at the closed S2 and
        // adds nothing.
        async::runTask(m_sheet->addColumn(ColumnRequest {u"S1"_s, false, u"  "_s, u"abc"_s}));
        async::runTask(m_sheet->addColumn(ColumnRequest {u"S1"_s, true, QString(), u"40"_s}));
        async::runTask(m_sheet->addColumn(ColumnRequest {u"S2"_s, false, u"Late"_s, u"20"_s}));
        // The seeded columns are excluded by id because the new ones get ids the test can't know.
        // Sorting by kind puts "sequence" before "test", which keeps the joined text stable.
        QCOMPARE(m_database->value(u"SELECT group_concat(name || ':' || kind || ':' || max_score || ':' || "
                                   "COALESCE(rule, '-'), ',') FROM (SELECT * FROM assessment WHERE id NOT IN "
                                   "('A0','A1','A2','A3') ORDER BY kind)"_s),
            u"Sequence 1:sequence:40.0:direct,Assessment:test:20.0:-"_s);
        QCOMPARE(m_sheet->columns().size(), 5);
    }

    // Marks are brought to the sequence column's scale before averaging. Ada has 12 of 20 and 15
    // of 30; the latter counts as 10 of 20, so her figure is (12 + 10) / 2 = 11. Bea has only 10
    // of 20, and her empty Test 2 is left out instead of counting as zero, so hers stays 10.
    void sequenceColumnsFiguresAndRanks()
    {
        m_database->execute(u"INSERT INTO assessment (id, school_id, subject_offering_id, term_id, sequence_id, name, "
                            "kind, rule, max_score, created_at) VALUES ('AS', 'sch', 'O1', 'T1', 'S1', 'Sequence 1', "
                            "'sequence', 'average', 20, '2024-09-01T00:00:09Z')"_s);
        open(u"u1"_s, {u"teacher"_s});
        // The clock is not advanced after these edits, so the figures must follow the typed text
        // before the autosave delay has passed.
        m_sheet->edit(u"ST1|A1"_s, u"12"_s);
        m_sheet->edit(u"ST1|A2"_s, u"15"_s);
        m_sheet->edit(u"ST2|A1"_s, u"10"_s);
        const MarkColumn sequence = m_sheet->columns().last();
        QCOMPARE(m_sheet->computed(u"ST1"_s, sequence), std::optional(11.0));
        QCOMPARE(m_sheet->computed(u"ST2"_s, sequence), std::optional(10.0));
        QCOMPARE(m_sheet->studentAverage(u"ST1"_s), std::optional(11.0));
        QCOMPARE(m_sheet->rankOf(u"ST1"_s), 1);
        QCOMPARE(m_sheet->rankOf(u"ST2"_s), 2);
        QCOMPARE(m_sheet->classAverage(u"A1"_s), std::optional(11.0));
        // A column without a single mark has no average at all, which differs from an average of
        // 0.
        QCOMPARE(m_sheet->classAverage(u"A3"_s), std::nullopt);
    }

    void startUpIsTriedEveryHalfSecondUntilTheDatabaseIsReady()
    {
        // The ready flag lives outside the sheet, so it is cleared to imitate a database that is
        // still opening, and set again further down.
        local::powerSyncReady.resetForTesting();
        m_sheet = std::make_unique<MarkSheetState>();
        m_sheet->begin([] { return std::optional(MarkSheetUser {u"sch"_s, u"u1"_s, {u"teacher"_s}}); });
        // The first attempt is made inside begin() and fails at once, so one retry is counted
        // before any time has passed.
        QCOMPARE(m_sheet->retryCount(), 1);
        m_clock.advance(499ms);
        QCOMPARE(m_sheet->retryCount(), 1);
        m_clock.advance(1ms);
        QCOMPARE(m_sheet->retryCount(), 2);
        QVERIFY(!m_sheet->schoolId());
        local::powerSyncReady.set();
        m_clock.advance(500ms);
        QTRY_COMPARE(m_sheet->offeringId(), std::optional<QString>(u"O1"_s));
        // The successful attempt does not raise the count, and no timer may remain, or start-up
        // would run again on a loaded sheet.
        QCOMPARE(m_sheet->retryCount(), 2);
        QCOMPARE(m_clock.pendingTimers(), 0);
    }

    void startUpGivesUpAfterThirtyRetries_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("nobody signed in") << false;
        QTest::newRow("no class to mark") << true;
    }
    // Both rows leave the sheet with nothing to load: either no user is returned, or the user
    // "nobody" matches no person in the school.
    void startUpGivesUpAfterThirtyRetries()
    {
        QFETCH(bool, signedIn);
        m_sheet = std::make_unique<MarkSheetState>();
        m_sheet->begin([signedIn]() -> std::optional<MarkSheetUser> {
            if (!signedIn)
                return std::nullopt;
            return MarkSheetUser {u"sch"_s, u"nobody"_s, {u"teacher"_s}};
        });
        // Forty steps go past the limit on purpose, so a sheet that kept trying would overshoot
        // the count. Events are processed after each step so that an attempt can finish and arm
        // its next timer before the clock moves again.
        for (int step = 0; step < 40; ++step) {
            m_clock.advance(500ms);
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(m_sheet->retryCount(), MarkSheetState::retryLimit);
        QTRY_COMPARE(m_clock.pendingTimers(), 0);
        QVERIFY(m_sheet->classes().isEmpty());
    }

private:
    // Loads the sheet directly through start(), without the retry loop of begin(). With
    // chooseOffering set, C1 and O1 are picked by hand, but only if start() settled on no
    // offering. The ready flag and the school rows must be in place beforehand.
    void open(const QString& user, const QStringList& roles, bool chooseOffering = false)
    {
        m_sheet = std::make_unique<MarkSheetState>();
        async::runTask(m_sheet->start(MarkSheetUser {u"sch"_s, user, roles}));
        if (chooseOffering && !m_sheet->offeringId()) {
            async::runTask(m_sheet->chooseClass(u"C1"_s));
            async::runTask(m_sheet->loadGrid(u"O1"_s));
        }
        QVERIFY(m_sheet->offeringId());
    }
    int markCount() const { return m_database->value(u"SELECT count(*) FROM mark"_s).toInt(); }
    // Counts entries in PowerSync's upload queue, not rows. Two writes to the same mark leave one
    // row but two entries, which is how a superfluous save is noticed.
    int markWrites() const
    {
        return m_database->value(u"SELECT count(*) FROM ps_crud WHERE data LIKE '%\"type\":\"mark\"%'"_s).toInt();
    }

    // Declaration order matters for these members. The override refers to the clock, so it is
    // built after it and destroyed before it, and the sheet comes after the database so that it is
    // also gone first if cleanup() has not run.
    async::FakeClock m_clock;
    async::ClockOverride m_clockOverride {m_clock};
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<MarkSheetState> m_sheet;
};

// The state needs no widgets, so a core application is enough. Its event loop is what the QTRY
// checks and processEvents() calls drive.
QTEST_GUILESS_MAIN(TestMarkSheetState)
#include "test_mark_sheet_state.moc"
