// The mark sheet screen in a window over a temporary database with a fake clock: the layout by window width and
// the column width, typing in the grid (the amber fill at once, the clamp on leaving, Enter to the next pupil, what
// is not a mark told in its cell, the comma mark, Backspace and Delete, Tab past locked columns), cells that take
// typing only where their save stores, remarks of read-only cells, the statistics and the save chip, the sequence
// banner by role, printing through the printing plug-in, and the screen's legibility in both languages, wide and
// narrow, light and dark.
#include "core/async/clock.h"
#include "core/async/run_task.h"
#include "core/platform/engine_access.h"
#include "core/print/pdf_theme.h"
#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "engine/engine_messenger.h"
#include "features/assessment/presentation/mark_sheet_page.h"
#include "features/assessment/presentation/mark_sheet_print.h"
#include "features/assessment/presentation/mark_sheet_state.h"
#include "features/assessment/presentation/mobile/mark_sheet_narrow.h"
#include "features/assessment/presentation/student_grades_panel.h"
#include "features/assessment/presentation/wide/mark_cell_delegate.h"
#include "features/assessment/presentation/wide/mark_grid.h"
#include "features/assessment/presentation/wide/mark_grid_model.h"
#include "features/assessment/presentation/wide/mark_sheet_wide.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "l10n/catalogues.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/fake_printing.h"
#include "support/legibility/legibility.h"
#include "support/local_database_fixture.h"
#include "support/motion_rest.h"
#include "support/pdf_text.h"
#include "support/screenshots/screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using namespace quillora::assessment;

namespace {

// A current term with an open sequence S1 (Test 1, Test 2), a closed S2 (Closed test) and a not yet open S3
// (Later); class C1 of three pupils whose maths offering P1 teaches; P3 is a principal who teaches nothing.
const QStringList kSchool {
    u"INSERT INTO school (id, name, default_language) VALUES ('sch', 'Lycée de Bonabéri', 'en')"_s,
    u"INSERT INTO term (id, school_id, name, sequence, is_current) VALUES ('T1', 'sch', 'Term 1', 1, 1)"_s,
    u"INSERT INTO sequence (id, term_id, name, sort_order) VALUES ('S1', 'T1', 'S1', 1), ('S2', 'T1', 'S2', 2), "
    "('S3', 'T1', 'S3', 3)"_s,
    u"INSERT INTO sequence_window (id, sequence_id, level_id, starts_on, ends_on, entry_closes_on) VALUES "
    "('w1', 'S1', 'L1', '2024-09-01', '2024-09-30', '2024-10-05'), "
    "('w2', 'S2', 'L1', '2024-06-01', '2024-06-30', '2024-07-05'), "
    "('w3', 'S3', 'L1', '2024-11-01', '2024-11-30', '2024-12-05')"_s,
    u"INSERT INTO level (id, school_id, name) VALUES ('L1', 'sch', 'Form 1')"_s,
    u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('C1', 'sch', 'L1', 'Form 1A')"_s,
    u"INSERT INTO subject (id, school_id, name) VALUES ('SUB', 'sch', 'Maths')"_s,
    u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, term_id, teacher_person_id) "
    "VALUES ('O1', 'sch', 'SUB', 'C1', 'T1', 'P1')"_s,
    u"INSERT INTO person (id, auth_user_id, full_name) VALUES ('P1', 'u1', 'Tess Teacher'), "
    "('P3', 'u3', 'Pat Principal')"_s,
    u"INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('ts1', 'sch', 'P1', 'SUB')"_s,
    u"INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id, student_code) VALUES "
    "('ST1', 'sch', 'Ada', 'Abe', 'C1', 'LDB-2024-0001'), ('ST2', 'sch', 'Bea', 'Bell', 'C1', 'B2'), "
    "('ST3', 'sch', 'Cy', 'Cole', 'C1', NULL)"_s,
    u"INSERT INTO assessment (id, school_id, subject_offering_id, term_id, sequence_id, name, kind, max_score, "
    "created_at) VALUES ('A1', 'sch', 'O1', 'T1', 'S1', 'T1', 'test', 20, '2024-09-01T00:00:01Z'), "
    "('A2', 'sch', 'O1', 'T1', 'S1', 'Test 2', 'test', 12.5, '2024-09-01T00:00:02Z'), "
    "('A3', 'sch', 'O1', 'T1', 'S2', 'Closed test', 'test', 20, '2024-09-01T00:00:03Z'), "
    "('A4', 'sch', 'O1', 'T1', 'S3', 'Later', 'test', 20, '2024-09-01T00:00:04Z')"_s,
};

// A cell's key is the pupil's id and the assessment's id joined by a bar: here Ada's mark in the
// column T1, which is out of 20 and open for entry.
const QString kCell = u"ST1|A1"_s;

} // namespace

// Each test fills the database, opens the real page with show() and then acts on its widgets or
// directly on its sheet. Saves wait on the fake clock, so a test moves it on by 650 ms and then
// waits for the row in the database. The messenger and the record of prints last for the whole
// run, while the database, scope and window are made anew for each test.
class TestMarkSheetPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once. The fake printing plug-in is put on the messenger before the platform code is
    // pointed at it, so whatever a page prints is kept in m_prints and reaches no real printer.
    void initTestCase()
    {
        theme::applyTheme(theme::ThemeMode::light);
        print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS));
        m_prints = testing::installFakePrinting(m_messenger);
        m_messenger.startDelivering();
        platform::setMessengerForTesting(&m_messenger);
    }

    void init()
    {
        // The school is laid down before the test body, so a test adds its marks and only then
        // calls show(), whose page finds them on its first load.
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        for (const QString& statement : kSchool)
            m_database->execute(statement);
    }
    void cleanup()
    {
        // Taken down from the user to the used: the page goes with its window, the window is
        // attached to the scope, and the scope's providers read the database. The bare page
        // pointer is cleared first so that it never points to a deleted page.
        m_page = nullptr;
        m_window.reset();
        m_scope.reset();
        m_database.reset();
        // The record outlives the test. Left full, it would spoil the count of prints in the next
        // one.
        m_prints->prints.clear();
    }

    void theColumnWidthFollowsTheWindow_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("width");
        // No columns must give the least width and not a division by zero.
        QTest::newRow("no column") << 1280 << 0 << 130;
        // Four columns sharing this window would each get less than 130, so the width stops there
        // and the grid has to scroll.
        QTest::newRow("narrower than the least") << 1280 << 4 << 130;
        // Between the limits of 130 and 200 the width is the computed share itself, here 165 for
        // each of two columns.
        QTest::newRow("between") << 1296 << 2 << 165;
        QTest::newRow("wider than the most") << 1600 << 1 << 200;
    }
    void theColumnWidthFollowsTheWindow()
    {
        QFETCH(int, window);
        QFETCH(int, columns);
        QFETCH(int, width);
        QCOMPARE(MarkGrid::columnWidth(window, columns), width);
    }

    void sevenHundredTwentyIsWideAndOneLessIsNarrow()
    {
        // The boundary is tested from both sides on one open page: 720 belongs to the wide layout,
        // and shrinking by a single pixel must swap the layouts without opening the page again.
        show({u"teacher"_s}, 720);
        QVERIFY(m_page->findChild<MarkSheetWide*>()->isVisible());
        QVERIFY(m_page->findChild<QTableView*>(u"gradesTable"_s)->isVisible());
        // At the least wide width the four columns are already held at their lower limit.
        QCOMPARE(m_page->findChild<MarkGrid*>()->shownColumnWidth(), 130);
        m_window->resize(719, 800);
        QTRY_VERIFY(m_page->findChild<MarkSheetNarrow*>()->isVisible());
        // The wide layout is hidden, not deleted: it is still found as a child here.
        QVERIFY(!m_page->findChild<MarkSheetWide*>()->isVisible());
        // One card for each pupil of the class.
        QTRY_COMPARE(m_page->findChild<MarkSheetNarrow*>()->cards().size(), 3);
        QVERIFY(m_page->findChild<QWidget*>(u"gradesViewSwitch"_s)->isVisible());
    }

    // "By student" shows the grade browser in the grid's place; turning back to the class drops it.
    void byStudentShowsTheGradeBrowser()
    {
        show({u"teacher"_s}, 1280);
        auto* byStudent = m_page->findChild<QPushButton*>(u"gradesByStudentTab"_s);
        QTRY_VERIFY(byStudent->isVisibleTo(m_page));
        QTest::mouseClick(byStudent, Qt::LeftButton);
        QTRY_VERIFY(m_page->gradesPanel() && m_page->gradesPanel()->isVisible());
        // A teacher may browse only the pupils they teach, so the viewer handed to the panel
        // carries that reach.
        QCOMPARE(m_page->gradesViewer()->reach, GradesReach::taught);
        auto* byClass = m_page->findChild<QPushButton*>(u"gradesByClassTab"_s);
        QTest::mouseClick(byClass, Qt::LeftButton);
        // The panel pointer must become null: the browser is thrown away on return, not merely
        // hidden.
        QTRY_VERIFY(!m_page->gradesPanel());
        QVERIFY(m_page->findChild<MarkSheetWide*>()->isVisible());
    }

    void typingInTheGridFlagsClampsAndSaves()
    {
        show({u"teacher"_s}, 1280);
        MarkGrid* grid = m_page->findChild<MarkGrid*>();
        // The mark is typed into the field that the grid opens over the cell, so focus comes first
        // and openEditor() waits for the field to appear.
        grid->focusCell(kCell);
        QLineEdit* editor = openEditor();
        QVERIFY(editor);
        // What does not read as a mark stays as typed, the cell says so, and nothing is stored.
        QTest::keyClicks(editor, u"2x5"_s);
        QCOMPARE(editor->text(), u"2x5"_s);
        // The open field's fill is solid, so the text drawn in the cell beneath never shows through it.
        QTRY_VERIFY(editor->styleSheet().contains(u"background: #"_s));
        const QModelIndex cell = grid->model()->indexOfKey(kCell);
        QVERIFY(cell.data(MarkGridModel::errorRole).toBool());
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(),
            u"Not a mark: type a number such as 12.5 or 12,5, a fraction or a formula"_s);
        // Time has to pass the save delay before the count means anything. Checked at once, it
        // would be zero even for a text that was about to be stored.
        m_clock.advance(650ms);
        testing::settle();
        QCOMPARE(m_database->value(u"SELECT COUNT(*) FROM mark"_s), u"0"_s);
        // Selecting first makes the new digits replace "2x5" instead of following it.
        editor->selectAll();
        QTest::keyClicks(editor, u"25"_s);
        // 25 is a readable number above the column's 20, so it is flagged as adjusted and not as
        // an error. The text stays 25 while the field is open, as a limit applied on each key
        // would get in the way of typing.
        QVERIFY(!cell.data(MarkGridModel::errorRole).toBool());
        QVERIFY(cell.data(MarkGridModel::adjustedRole).toBool());
        QTRY_VERIFY(editor->styleSheet().contains(u"background: #"_s));
        QCOMPARE(m_page->sheet().text(kCell), u"25"_s);
        // Enter drops to the same column of the next pupil; the clamp happens as the cell is left.
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(grid->table()->currentIndex(), grid->model()->indexOfKey(u"ST2|A1"_s));
        // Leaving the cell brought 25 down to the column's maximum of 20, and that is the value
        // the save below stores.
        QTRY_COMPARE(m_page->sheet().text(kCell), u"20"_s);
        m_clock.advance(650ms);
        QTRY_COMPARE(m_database->value(u"SELECT score FROM mark WHERE student_id = 'ST1'"_s), u"20"_s);
        // Enter on the last pupil moves nowhere.
        grid->focusCell(u"ST3|A1"_s);
        QLineEdit* last = openEditor();
        QVERIFY(last);
        QTest::keyClick(last, Qt::Key_Return);
        // Lets any queued move take place first. Without it the index would look unchanged even if
        // Enter did move it.
        QCoreApplication::processEvents();
        QCOMPARE(grid->table()->currentIndex(), grid->model()->indexOfKey(u"ST3|A1"_s));
    }

    // From the keyboard: a comma is a decimal mark, a cell entered holds its mark selected so that Backspace and
    // Delete empty it (and the mark goes), and Tab passes over the locked columns to the next cell that takes
    // typing, its field open.
    void theKeyboardTypesClearsAndMovesAsTyped()
    {
        show({u"teacher"_s}, 1280);
        MarkGrid* grid = m_page->findChild<MarkGrid*>();
        grid->focusCell(kCell);
        QLineEdit* editor = openEditor();
        QVERIFY(editor);
        QTest::keyClicks(editor, u"12,5"_s);
        m_clock.advance(650ms);
        QTRY_COMPARE(m_database->value(u"SELECT score FROM mark WHERE student_id = 'ST1'"_s), u"12.5"_s);
        // Leaving Ada's T1 to the right reaches Test 2, the only other column open for entry.
        QTest::keyClick(editor, Qt::Key_Tab);
        QTRY_COMPARE(grid->table()->currentIndex(), grid->model()->indexOfKey(u"ST1|A2"_s));
        // The next two columns belong to the closed S2 and the S3 that is not open yet, so Tab
        // skips both and lands on the first open cell of the next pupil.
        QTest::keyClick(openEditor(), Qt::Key_Tab);
        QTRY_COMPARE(grid->table()->currentIndex(), grid->model()->indexOfKey(u"ST2|A1"_s));
        // Going back passes over the same two columns, from Bea's T1 to Ada's Test 2.
        QTest::keyClick(openEditor(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(grid->table()->currentIndex(), grid->model()->indexOfKey(u"ST1|A2"_s));
        // Both keys go through the same round: enter the cell, empty it, see the stored row go,
        // then put the mark back for the next key.
        for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete}) {
            grid->focusCell(u"ST2|A1"_s);
            // Coming from another cell makes the grid enter this one afresh, with its mark
            // selected. In the second round it would otherwise still be the current cell.
            grid->focusCell(kCell);
            QLineEdit* entered = openEditor();
            QVERIFY(entered);
            QTRY_COMPARE(entered->text(), u"12.5"_s);
            // One key press empties the field only because the whole mark is selected. With the
            // cursor merely at the end, Backspace would leave "12.".
            QTest::keyClick(entered, key);
            QCOMPARE(m_page->sheet().text(kCell), QString());
            m_clock.advance(650ms);
            // An emptied cell removes the mark's row; it does not store a zero or a row without a
            // score.
            QTRY_COMPARE(m_database->value(u"SELECT COUNT(*) FROM mark WHERE student_id = 'ST1'"_s), u"0"_s);
            m_page->sheet().edit(kCell, u"12.5"_s);
            m_clock.advance(650ms);
            // The mark must be in the database again before the next round, or there would be
            // nothing for the second key to remove.
            QTRY_COMPARE(m_database->value(u"SELECT COUNT(*) FROM mark WHERE student_id = 'ST1'"_s), u"1"_s);
        }
    }

    // Where a save cannot store (a reader of the sheet), typing is not taken; a save asked for anyway says so in
    // its cell.
    void aCellTakesTypingOnlyWhereItsSaveStores()
    {
        // P3 is a principal who teaches no subject, so the sheet is shown for reading only.
        show({u"principal"_s}, 1280, u"P3"_s);
        MarkGrid* grid = m_page->findChild<MarkGrid*>();
        QVERIFY(!m_page->sheet().canWrite());
        const QModelIndex cell = grid->model()->indexOfKey(kCell);
        QVERIFY(!grid->model()->flags(cell).testFlag(Qt::ItemIsEditable));
        // Calls the sheet directly, past the grid that refuses typing, to show that the sheet
        // itself does not store the mark either.
        m_page->sheet().edit(kCell, u"14"_s);
        m_clock.advance(650ms);
        // The cell shows the error only once the delayed save has been tried, hence the step of
        // the clock before it.
        QTRY_VERIFY(cell.data(MarkGridModel::errorRole).toBool());
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), u"Not saved: marks cannot be entered in this cell"_s);
        QCOMPARE(m_database->value(u"SELECT COUNT(*) FROM mark"_s), u"0"_s);
    }

    void figuresFollowTheTextsAndTheChipCycles()
    {
        m_database->execute(u"INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES "
                            "('m1', 'sch', 'A1', 'ST1', 12), ('m2', 'sch', 'A1', 'ST2', 9)"_s);
        show({u"teacher"_s}, 1280);
        // The average of 12 and 9 is 10.5. The pupil without a mark is left out and does not count
        // as zero.
        QCOMPARE(chip(u"gradesStatClassAvg"_s), u"10.5/20"_s);
        // One of the two marks entered is a pass. The share is of the pupils with a mark, not of
        // all three.
        QCOMPARE(chip(u"gradesStatPass"_s), u"50%"_s);
        QCOMPARE(chip(u"gradesStatStudents"_s), u"3"_s);
        // Three pupils by four columns make twelve cells; the columns closed to entry are counted
        // as well.
        QCOMPARE(chip(u"gradesStatEntered"_s), u"2/12"_s);
        QVERIFY(!m_page->findChild<QWidget*>(u"gradesStatShowing"_s)->isVisible());
        QList<SaveState> states;
        // The signal also comes for changes that leave the save state alone, so a state is noted
        // only when it differs from the last one noted.
        connect(&m_page->sheet(), &MarkSheetState::changed, this, [&] {
            if (states.isEmpty() || states.last() != m_page->sheet().saveState())
                states.append(m_page->sheet().saveState());
        });
        QCOMPARE(m_page->sheet().saveState(), SaveState::idle);
        // The figures must follow the text at once: the clock has not moved, so nothing is stored
        // when the next two checks run.
        m_page->sheet().edit(u"ST3|A1"_s, u"15"_s);
        QCOMPARE(chip(u"gradesStatEntered"_s), u"3/12"_s);
        // 12 and 15 pass and 9 does not: two of three, rounded to 67%.
        QCOMPARE(chip(u"gradesStatPass"_s), u"67%"_s);
        m_clock.advance(650ms);
        QTRY_COMPARE(m_page->sheet().saveState(), SaveState::saved);
        // Idle comes first because the edit itself is announced before its save begins. The list
        // shows that no state was skipped or visited twice.
        QCOMPARE(states, (QList<SaveState> {SaveState::idle, SaveState::saving, SaveState::saved}));
        QCOMPARE(m_page->findChild<QLabel*>(u"gradesSaveChipText"_s)->text(), u"All changes saved"_s);
        // A search shows the showing chip; the figures still cover the whole class.
        m_page->setSearchText(u"bea"_s);
        // The search ignores case: "bea" finds Bea Bell alone.
        QCOMPARE(chip(u"gradesStatShowing"_s), u"1"_s);
        QCOMPARE(chip(u"gradesStatStudents"_s), u"3"_s);
        QCOMPARE(m_page->findChild<MarkGrid*>()->model()->rowCount(), 1);
    }

    void theBannerNamesLockedSequencesAndOffersReopening_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<bool>("reopens");
        QTest::newRow("principal") << QStringList {u"principal"_s} << true;
        QTest::newRow("teacher") << QStringList {u"teacher"_s} << false;
    }
    void theBannerNamesLockedSequencesAndOffersReopening()
    {
        QFETCH(QStringList, roles);
        QFETCH(bool, reopens);
        // The role alone is not enough: the person has to fit it, P1 who teaches the subject or P3
        // who teaches nothing.
        show(roles, 1280, reopens ? u"P3"_s : u"P1"_s);
        // S2 stopped taking marks on 5 July 2024 and S3 starts on 1 November 2024, so the two
        // sequences are shut for different reasons and each has its own text.
        QCOMPARE(m_page->findChild<QLabel*>(u"gradesLockedBanner"_s)->text(),
            u"Marks for S2 are locked: the entry window has closed."_s);
        QCOMPARE(m_page->findChild<QLabel*>(u"gradesNotYetOpenBanner"_s)->text(), u"S3 not open for marks yet."_s);
        const auto buttons = m_page->findChildren<QPushButton*>(u"gradesReopenButton"_s);
        QCOMPARE(buttons.size(), reopens ? 1 : 0);
        // Someone who cannot reopen the sequence gets a line of text in place of the button, never
        // both.
        QCOMPARE(bool(m_page->findChild<QLabel*>(u"gradesLockedAsk"_s)), !reopens);
        // The locked column's header carries the lock; its cells cannot be typed in.
        QCOMPARE(m_page->findChildren<QWidget*>(u"gradesHeaderLock"_s).size(), 2);
        MarkGrid* grid = m_page->findChild<MarkGrid*>();
        // The closed column refuses typing from its own teacher as well as from the principal,
        // until it is reopened.
        QVERIFY(!(grid->model()->flags(grid->model()->indexOfKey(u"ST1|A3"_s)) & Qt::ItemIsEditable));
        // The rest presses the button, which only the principal has.
        if (!reopens)
            return;
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        widgets::AppSheet* sheet = openSheet();
        QVERIFY(sheet);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"gradesReopenConfirm"_s), Qt::LeftButton);
        // Reopening is stored as a row of its own, and the banner has to follow from that change
        // in the database.
        QTRY_COMPARE(m_database->value(u"SELECT count(*) FROM sequence_reopen"_s), u"1"_s);
        // The banner may be deleted or just hidden once S2 is open again; either is accepted.
        QTRY_VERIFY(!m_page->findChild<QLabel*>(u"gradesLockedBanner"_s)
            || !m_page->findChild<QLabel*>(u"gradesLockedBanner"_s)->isVisible());
    }

    void aReadOnlyCellStillOpensItsRemark()
    {
        m_database->execute(u"INSERT INTO mark (id, school_id, assessment_id, student_id, score, remark) VALUES "
                            "('m1', 'sch', 'A1', 'ST1', 12, 'Sat make-up test')"_s);
        show({u"principal"_s}, 1280, u"P3"_s);
        QVERIFY(!m_page->sheet().canWrite());
        // The button for a new column exists but is hidden from a reader, whereas the column menu
        // checked next is not created at all.
        QVERIFY(!m_page->findChild<QPushButton*>(u"gradesAddColumn"_s)->isVisible());
        QVERIFY(!m_page->findChild<QWidget*>(u"gradesColumnMenu"_s));
        MarkGrid* grid = m_page->findChild<MarkGrid*>();
        const QModelIndex cell = grid->model()->indexOfKey(kCell);
        // The note mark is painted by the delegate and is no widget, so its place is worked out
        // from the cell's rectangle and the click goes to the table's viewport.
        const QRect note = MarkCellDelegate::noteRect(grid->table()->visualRect(cell));
        QTest::mouseClick(grid->table()->viewport(), Qt::LeftButton, {}, note.center());
        widgets::AppSheet* sheet = openSheet();
        QVERIFY(sheet);
        // A reader can open the remark and close it again, but is offered no button to save.
        QVERIFY(sheet->findChild<QPushButton*>(u"gradesRemarkClose"_s));
        QVERIFY(!sheet->findChild<QPushButton*>(u"gradesRemarkSave"_s));
    }

    void thePrintedTableHasTheSheetsHeadersAndFigures()
    {
        m_database->execute(u"INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES "
                            "('m1', 'sch', 'A1', 'ST1', 14), ('m2', 'sch', 'A2', 'ST1', 8.3), "
                            "('m3', 'sch', 'A1', 'ST2', 9)"_s);
        show({u"teacher"_s}, 1280);
        const MarkSheetState& sheet = m_page->sheet();
        // The list holds the positions of the pupils to print, and the flag asks for a form with
        // empty mark cells. The last two texts are the translated headers for the name and the
        // average.
        const print::PrintableTable filled = markSheetTable(sheet, {0, 1, 2}, false, u"Student"_s, u"Avg /20"_s);
        QCOMPARE(filled.headers,
            (QStringList {u"#"_s, u"Student"_s, u"Code"_s, u"T1 /20"_s, u"Test 2 /12.5"_s, u"Closed test /20"_s,
                u"Later /20"_s, u"Avg /20"_s}));
        // One weight for each of the eight headers, the name taking the widest share.
        QCOMPARE(filled.flexWeights, (QList<int> {1, 5, 2, 2, 2, 2, 2, 2}));
        // Positions from zero: the row number, the four mark columns and the average. The name and
        // the code are text.
        QCOMPARE(filled.numericColumns, (QSet<int> {0, 3, 4, 5, 6, 7}));
        // 14/20 and 8.3/12.5 average (14 + 13.28) ÷ 2 = 13.64 out of 20.
        QCOMPARE(
            filled.rows[0], (QStringList {u"1"_s, u"Ada Abe"_s, u"0001"_s, u"14.0"_s, u"8.3"_s, {}, {}, u"13.64"_s}));
        // Neither a code nor any mark: the cells stay empty, the average too, since 0 would read
        // as a result.
        QCOMPARE(filled.rows[2], (QStringList {u"3"_s, u"Cy Cole"_s, {}, {}, {}, {}, {}, {}}));
        // Bea has a 9 stored, yet the blank form leaves it out. Her number stays 2, her place in
        // the class, although she is the only one printed.
        const print::PrintableTable blank = markSheetTable(sheet, {1}, true, u"Student"_s, u"Avg /20"_s);
        QCOMPARE(blank.headers, filled.headers);
        QCOMPARE(blank.rows, (QList<QStringList> {{u"2"_s, u"Bea Bell"_s, u"B2"_s, {}, {}, {}, {}, {}}}));
        QCOMPARE(markSheetSubtitle(sheet), u"Form 1A  ·  Maths"_s);
    }

    void aSearchPrintsItsMatchesAsALandscapePdf()
    {
        // Three decimals tell the two formats apart: the mark column prints 13.3 and the average
        // 13.25.
        m_database->execute(u"INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES "
                            "('m1', 'sch', 'A1', 'ST2', 13.254)"_s);
        show({u"teacher"_s}, 1280);
        m_page->setSearchText(u"bell"_s);
        auto* print = m_page->findChild<QWidget*>(u"gradesPrint"_s);
        // The button may still be disabled just after the search, so the test waits for it before
        // asking for the print.
        QTRY_VERIFY(print->isEnabled());
        m_page->choosePrint();
        widgets::AppSheet* which = openSheet();
        QVERIFY(which);
        which->finish(0); // with the marks entered
        QTRY_COMPARE(m_prints->prints.size(), 1);
        QCOMPARE(m_prints->prints.first().name, u"Mark sheet"_s);
        const QByteArray pdf = m_prints->prints.first().pdf;
        // The paper size is read by Poppler's pdfinfo, so that tool has to be installed where the
        // test runs.
        const QString info = testing::poppler(u"pdfinfo"_s, pdf);
        static const QRegularExpression size(uR"(Page size:\s+([\d.]+) x ([\d.]+))"_s);
        const QRegularExpressionMatch found = size.match(info);
        QVERIFY2(found.hasMatch(), qPrintable(info));
        // The first number is the width and the second the height, so a wider page means
        // landscape.
        QVERIFY2(found.captured(1).toDouble() > found.captured(2).toDouble(), qPrintable(info));
        const QString text = testing::pdfPages(pdf).join(u'\n');
        // The texts must come in reading order: title, class and subject, headers, then Bea's row.
        // Her row number is 2, as in the full class.
        QVERIFY2(testing::firstOutOfOrder(text,
                     {u"Mark sheet"_s, u"Form 1A"_s, u"Maths"_s, u"#"_s, u"Student"_s, u"Code"_s, u"T1 /20"_s,
                         u"Avg /20"_s, u"2"_s, u"Bea Bell"_s, u"13.3"_s, u"13.25"_s})
                     .isEmpty(),
            qPrintable(text));
        QVERIFY2(!text.contains(u"Ada Abe"_s), qPrintable(text));
    }

    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // The texts are shared by the whole program and have to be set before the page is built,
        // so that its labels are made in the row's language.
        widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(french ? QLocale::French : QLocale::English)));
        const testing::RowTheme theme;
        // Chosen to fill the picture with special cases: a remark, a score of 25 in a column out
        // of 20, and pupils with cells still empty.
        m_database->execute(u"INSERT INTO mark (id, school_id, assessment_id, student_id, score, remark) VALUES "
                            "('m1', 'sch', 'A1', 'ST1', 12, 'Absent'), ('m2', 'sch', 'A1', 'ST2', 25, NULL), "
                            "('m3', 'sch', 'A2', 'ST2', 3, NULL)"_s);
        show({u"teacher"_s}, width);
        // An unfinished formula is not a mark, so its cell is pictured with the error.
        m_page->sheet().edit(u"ST3|A1"_s, u"=8+"_s);
        m_page->toggleHelp();
        // Anything still moving would give a different picture on each run and could fail the
        // contrast checks halfway through a fade.
        QVERIFY(testing::cameToRest(m_window.get()));
        const QImage image = testing::grabWidget(m_window.get());
        // A page that painted nothing would have only a few colours, so this catches an empty
        // picture before it is kept.
        QVERIFY(testing::distinctColours(image) > 8);
        testing::keepScreenshot(image, u"mark-sheet"_s, QString::fromLatin1(QTest::currentDataTag()));
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"mark sheet"_s);
        // Only the wide layout shows the grid; the narrow one is made of cards, which the widget
        // check above already reaches. The same picture is used again, so the cells are judged as
        // they were kept.
        if (auto* grid = m_page->findChild<MarkGrid*>(); grid && grid->isVisible())
            verifyGridCellsLegible(grid, image);
        // Other tests compare English texts, so the shared language is put back.
        widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(QLocale::English)));
    }

private:
    // Opens the page as the given person with the given roles and returns once the data of kSchool
    // has arrived, so that a test can use cells and columns straight away.
    void show(QStringList roles, int width, QString personId = u"P1"_s)
    {
        std::vector<state::Override> overrides;
        // School, roles and person are fixed by overriding the providers, so no one has to sign
        // in.
        overrides.push_back(auth::activeSchoolIdProvider.overrideWithValue(std::optional(u"sch"_s)));
        overrides.push_back(auth::activeRolesProvider.overrideWithValue(roles));
        overrides.push_back(auth::currentPersonIdProvider.overrideWithValue(
            state::AsyncValue<std::optional<QString>>::data(std::optional(personId))));
        overrides.push_back(auth::userDisplayNameProvider.overrideWithValue(u"Tess Teacher"_s));
        m_scope = std::make_unique<state::ProviderScope>(std::move(overrides));
        m_window = std::make_unique<QWidget>();
        // The scope must be on the window before the page is made inside it, since the page finds
        // its providers through its parents.
        m_scope->attach(m_window.get());
        m_window->resize(width, 800);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new MarkSheetPage(m_window.get());
        layout->addWidget(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The page loads after it is shown. Waiting for three pupils and four columns keeps the
        // tests from looking up cells that do not exist yet.
        QTRY_COMPARE(m_page->sheet().students().size(), 3);
        QTRY_COMPARE(m_page->sheet().columns().size(), 4);
    }

    QLineEdit* openEditor() const
    {
        QLineEdit* editor = nullptr;
        QTableView* table = m_page->findChild<MarkGrid*>()->table();
        // QTRY_VERIFY returns without a value when it fails, which a function returning a pointer
        // does not allow, so it runs in a lambda of its own. After a timeout the last result is
        // returned, null if no field was found, and callers check it before use.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(
                (editor = table->viewport()->findChild<QLineEdit*>(u"gradesCellEditor"_s)) && editor->isVisible(),
                2000);
        }();
        return editor;
    }

    widgets::AppSheet* openSheet() const
    {
        widgets::AppSheet* sheet = nullptr;
        // Wrapped in a lambda for the same reason as in openEditor(). The sheet is looked for
        // under the window, not the page, and null is returned if none opens within three seconds.
        [&] { QTRY_VERIFY_WITH_TIMEOUT((sheet = m_window->findChild<widgets::AppSheet*>()) != nullptr, 3000); }();
        return sheet;
    }

    QString chip(const QString& name) const
    {
        // Several labels can bear the same name, so the first one in sight is read. With none
        // visible the result is empty, which fails the caller's comparison.
        for (auto* label : m_page->findChildren<QLabel*>(name + u"Value"_s)) {
            if (label->isVisible())
                return label->text();
        }
        return {};
    }

    // The grid's cells are drawn by its delegate, out of reach of the widget check: each shown cell's text fits
    // its cell and stands out from what is drawn behind it.
    void verifyGridCellsLegible(MarkGrid* grid, const QImage& picture)
    {
        QTableView* table = grid->table();
        const QFontMetrics metrics(theme::textFont(theme::TextStyle::bodyMedium));
        QStringList faults;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            for (int column = 0; column < grid->model()->columnCount(); ++column) {
                const QModelIndex index = grid->model()->index(row, column);
                const QString text = index.data().toString();
                const QRect cell = table->visualRect(index);
                // A cell without text has nothing to read, and one without an area is not shown.
                if (cell.isEmpty() || text.isEmpty())
                    continue;
                // Part of the width is not available to the text: a mark column of 130 leaves 74
                // for it.
                const int room = column == 0 ? cell.width() - 40 : cell.width() - 56;
                // Only the columns after the first are held to the width; the first is checked for
                // contrast alone.
                if (metrics.horizontalAdvance(text) > room && column != 0)
                    faults << u"%1,%2 \"%3\" does not fit %4"_s.arg(row).arg(column).arg(text).arg(room);
                // The darkest and lightest pixels of the cell's middle band: the text against its background.
                const QRect band(
                    table->viewport()->mapTo(m_window.get(), cell.topLeft() + QPoint(0, cell.height() / 3)),
                    QSize(cell.width(), cell.height() / 3));
                // Each starts at the opposite end, so the pixels pull them towards the real
                // extremes. Only the middle third of the height is searched, which keeps the lines
                // between cells out of it.
                QColor light = Qt::black;
                QColor dark = Qt::white;
                for (int y = band.top(); y <= band.bottom(); ++y) {
                    for (int x = band.left(); x <= band.right(); ++x) {
                        const QColor pixel = picture.pixelColor(x, y);
                        if (pixel.lightnessF() > light.lightnessF())
                            light = pixel;
                        if (pixel.lightnessF() < dark.lightnessF())
                            dark = pixel;
                    }
                }
                // A band of a single colour has a ratio of 1, so a text that was not drawn at all
                // is caught here as well as a faint one.
                if (testing::contrastRatio(light, dark) < 3.0)
                    faults << u"%1,%2 \"%3\" contrast %4"_s.arg(row).arg(column).arg(text).arg(
                        testing::contrastRatio(light, dark));
            }
        }
        // The faults are gathered first so that one run names every bad cell, with its row and
        // column, and not just the first.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    async::FakeClock m_clock;
    // Declared after the clock it refers to, so it is destroyed before it.
    async::ClockOverride m_clockOverride {m_clock};
    engine::EngineMessenger m_messenger;
    // Shared with the fake plug-in, which adds an entry for each document printed.
    std::shared_ptr<testing::KeptPrints> m_prints;
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    // Owned by the window, so it is never deleted here; it is valid only between show() and
    // cleanup().
    MarkSheetPage* m_page = nullptr;
};

QTEST_MAIN(TestMarkSheetPage)
#include "test_mark_sheet_page.moc"
