// The timetable page and the timetable engine page in a window: what each role is offered, the cell dialog, the
// add action and the clash banner, auto-fill of a class's own week, printing, the engine's settings and its
// generation off the user-interface thread, and screenshots judged legible in English and French, wide and
// narrow, light and dark.
#include "app/classes/classes_fixture.h"

#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/timetable_grid.h"
#include "features/timetable/presentation/conflict_banner.h"
#include "features/timetable/presentation/timetable_admin_page.h"
#include "features/timetable/presentation/timetable_admin_state.h"
#include "features/timetable/presentation/timetable_page.h"
#include "features/timetable/presentation/timetable_print.h"
#include "support/legibility/legibility.h"
#include "support/legibility/shown_text_list.h"
#include "support/motion_rest.h"
#include "support/pdf_text.h"
#include "support/screenshots/screenshot.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace classes_test;
namespace tt = quillora::timetable;

namespace {

// School S: 6 periods a day with the break in period 4. Form 1 (6A, 6B) and Form 2 (7A); Ann teaches maths in
// 6A and 7A; the IT officer and Ann have person rows.
const QStringList kSchool {
    u"INSERT INTO school (id, name, tt_periods_per_day, tt_break_period, tt_days) VALUES ('S', 'Lycée de Bonabéri', "
    "6, 4, '1,2,3,4,5')"_s,
    u"INSERT INTO level (id, school_id, name, order_index) VALUES ('L1', 'S', 'Form 1', 1), ('L2', 'S', 'Form 2', 2)"_s,
    u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c6a', 'S', 'L1', '6A'), ('c6b', 'S', 'L1', "
    "'6B'), ('c7a', 'S', 'L2', '7A')"_s,
    u"INSERT INTO person (id, full_name) VALUES ('P-me', 'Mo Etoa'), ('P-ann', 'Ann Abena')"_s,
    u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r1', 'S', 'P-me', "
    "'school_it', 1), ('r2', 'S', 'P-ann', 'teacher', 1)"_s,
    u"INSERT INTO subject (id, school_id, name, coefficient) VALUES ('maths', 'S', 'Maths', 4), ('art', 'S', "
    "'Art', NULL)"_s,
    u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, teacher_person_id) VALUES ('o1', 'S', "
    "'maths', 'c6a', 'P-ann'), ('o2', 'S', 'maths', 'c7a', 'P-ann'), ('o3', 'S', 'art', 'c6b', NULL)"_s,
};

// Builds the INSERT for one lesson. An empty subject or teacher becomes NULL, whereas an empty
// room is stored as ''. The first arg() call fills the four text markers in one pass, and the
// later calls fill day, period and room in that order. Values are pasted between quotes as they
// are, so they must not contain an apostrophe.
QString lesson(const QString& id, const QString& cls, const QString& subject, const QString& teacher, int day,
    int period, const QString& room = {})
{
    return u"INSERT INTO timetable_slot (id, school_id, sub_class_id, subject_id, teacher_person_id, day_of_week, "
           "period, room) VALUES ('%1', 'S', '%2', %3, %4, %5, %6, '%7')"_s
               .arg(id, cls, subject.isEmpty() ? u"NULL"_s : u"'"_s + subject + u"'"_s,
                   teacher.isEmpty() ? u"NULL"_s : u"'"_s + teacher + u"'"_s)
               .arg(day)
               .arg(period)
               .arg(room);
}

} // namespace

// Each test, and each data row, starts from a new database holding the school and a single lesson,
// t1, on Monday in period 1; the row counts below include it. show() opens the timetable page and
// showAdmin() puts the engine page in its place. Loading and writing finish later than the click
// that starts them, so results are awaited with the QTRY macros.
class TestTimetablePage : public QObject {
    Q_OBJECT

    PrintingScreens m_printing;

private Q_SLOTS:
    // The printing setup is started once and shared by the tests, which is why cleanup() empties
    // its list of recorded prints.
    void initTestCase() { m_printing.start(QStringLiteral(QUILLORA_TEST_ASSETS)); }

    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
        seed({lesson(u"t1"_s, u"c6a"_s, u"maths"_s, u"P-ann"_s, 1, 1, u"B12"_s)});
    }
    void cleanup()
    {
        // The page is a child of the window, so the pointer is cleared and the window deletes the
        // page. The window goes before the scope attached to it, and the scope before the
        // database, so nothing is taken away while its user still exists.
        m_page = nullptr;
        m_window.reset();
        m_scope.reset();
        m_database.reset();
        m_pushed.clear();
        m_printing.prints->prints.clear();
    }

    void eachRoleGetsItsViewAndOnlyTheItOfficerEdits_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<int>("viewer");
        QTest::addColumn<bool>("edits");
        // With both roles the wider one decides: the principal who also teaches gets the admin
        // view, not the teacher's own week.
        QTest::newRow("principal and teacher")
            << QStringList {u"principal"_s, u"teacher"_s} << int(tt::Viewer::admin) << false;
        QTest::newRow("head of department") << QStringList {u"hod"_s} << int(tt::Viewer::admin) << false;
        QTest::newRow("teacher") << QStringList {u"teacher"_s} << int(tt::Viewer::teacher) << false;
        QTest::newRow("class master") << QStringList {u"class_master"_s} << int(tt::Viewer::teacher) << false;
        QTest::newRow("student") << QStringList {u"student"_s} << int(tt::Viewer::student) << false;
        QTest::newRow("accountant") << QStringList {u"accountant"_s} << int(tt::Viewer::admin) << false;
        QTest::newRow("IT officer") << QStringList {u"school_it"_s} << int(tt::Viewer::admin) << true;
    }
    void eachRoleGetsItsViewAndOnlyTheItOfficerEdits()
    {
        QFETCH(QStringList, roles);
        QFETCH(int, viewer);
        QFETCH(bool, edits);
        // A clash for the banner: 6A twice on Monday, period 1.
        seed({lesson(u"t2"_s, u"c6a"_s, u"art"_s, {}, 1, 1)});
        // The two teacher rows sign in as Ann, who has a lesson to show; the other rows sign in as
        // P-me.
        const bool ann = roles == QStringList {u"teacher"_s} || roles == QStringList {u"class_master"_s};
        show(roles, 1280, ann ? u"P-ann"_s : u"P-me"_s);
        QTRY_VERIFY(!m_page->state().loading());
        QCOMPARE(int(m_page->state().viewer()), viewer);
        QCOMPARE(m_page->state().canEdit(), edits);
        // The pointer turned into a bool asks whether the control exists at all: a role that may
        // not edit must not get a hidden or disabled one either.
        QCOMPARE(bool(m_page->findChild<QPushButton*>(u"timetableAdjust"_s)), edits);
        QCOMPARE(bool(m_page->findChild<QPushButton*>(u"timetableAutoFill"_s)), edits);
        QCOMPARE(bool(m_page->findChild<QLabel*>(u"timetableTapHint"_s)), edits);
        // The clash is in the database for each row, but the banner is expected for the IT officer
        // alone.
        QTRY_COMPARE(bool(m_page->findChild<tt::ConflictBanner*>()), edits);
        if (viewer == int(tt::Viewer::student)) {
            QCOMPARE(m_page->findChild<QLabel*>(u"timetableStudentNote"_s)->text(),
                u"Your class timetable appears here once your account is linked to a student record."_s);
            return;
        }
        if (viewer == int(tt::Viewer::teacher)) {
            // Ann's own week: her Monday maths in 6A.
            QCOMPARE(m_page->state().scope(), tt::Scope::mySchedule);
            // The second Monday lesson has no teacher, so Ann's week holds one cell. Its second
            // line names the class, since the teacher is the same throughout her week.
            QTRY_COMPARE(m_page->state().cells().size(), 1);
            QCOMPARE(m_page->state().cells().first().secondLine, std::optional(u"6A"_s));
            QCOMPARE(m_page->findChild<QPushButton*>(u"timetableScopeByClass"_s)->text(), u"A class I teach"_s);
            return;
        }
        // The admin views open on 6A without a choice having been made.
        QCOMPARE(m_page->state().classId(), std::optional(u"c6a"_s));
        QVERIFY(m_page->findChild<widgets::TimetableGrid*>(u"timetableGrid"_s));
        QCOMPARE(m_page->state().editsClass(), edits);
    }

    void theCellDialogWritesOneRowAndDeletesExactlyOne()
    {
        show({u"school_it"_s}, 1280);
        QTRY_VERIFY(m_page->findChild<widgets::TimetableGrid*>(u"timetableGrid"_s));
        // The break opens nothing.
        m_page->editCell(1, 4);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"That period is the break."_s);
        // Looked at after the message has appeared, when the request has been dealt with, so a
        // sheet that was merely slow to open is not mistaken for none.
        QVERIFY(!m_window->findChild<widgets::AppSheet*>());

        // An empty cell: Save inserts one row, the room trimmed, the first subject by name (Art).
        tapCell(2, 3);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        // An empty cell has no stored row behind it, so there is nothing to offer Delete for.
        QVERIFY(!sheet->findChild<QPushButton*>(u"lessonDelete"_s));
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"lessonRoom"_s), u"  Lab 2 "_s);
        press(m_window.get(), u"sheetConfirm"_s);
        QTRY_COMPARE(value(u"SELECT COUNT(*) FROM timetable_slot"_s), u"2"_s);
        // Joining text with NULL gives NULL in SQL, so COALESCE turns the absent teacher into a
        // dash and keeps the other two values readable.
        QCOMPARE(value(u"SELECT subject_id || '/' || room || '/' || COALESCE(teacher_person_id, '-') FROM "
                       "timetable_slot WHERE day_of_week = 2 AND period = 3"_s),
            u"art/Lab 2/-"_s);
        // The test does not ask for a reload: the page has to pick up the new row from the
        // database by itself.
        QTRY_COMPARE(m_page->state().cells().size(), 2);

        // The Monday lesson: its room emptied is stored as "", then Delete removes that row alone.
        tapCell(1, 1);
        sheet = openSheet(m_window.get());
        QCOMPARE(sheet->findChild<QLineEdit*>(u"lessonRoom"_s)->text(), u"B12"_s);
        sheet->findChild<QLineEdit*>(u"lessonRoom"_s)->clear();
        press(m_window.get(), u"sheetConfirm"_s);
        // quote() keeps the two cases apart: an empty text comes back as '' and a missing value as
        // NULL.
        QTRY_COMPARE(value(u"SELECT quote(room) FROM timetable_slot WHERE id = 't1'"_s), u"''"_s);
        // The sheet has to be gone before the next tap, or openSheet() could pick up the one that
        // is closing.
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
        tapCell(1, 1);
        sheet = openSheet(m_window.get());
        press(m_window.get(), u"lessonDelete"_s);
        // What is left is the lesson added on Tuesday in period 3, so the delete took the Monday
        // row and no other.
        QTRY_COMPARE(value(u"SELECT group_concat(day_of_week || '/' || period) FROM timetable_slot"_s), u"2/3"_s);
    }

    // A school day of 10 periods: the lessons of periods 9 and 10 show in the week and in the day, and a cell of
    // period 10 is edited like any other; the period picker offers all ten.
    void aTenPeriodDayShowsAndEditsItsLastPeriods()
    {
        seed({u"UPDATE school SET tt_periods_per_day = 10 WHERE id = 'S'"_s,
            lesson(u"t9"_s, u"c6a"_s, u"maths"_s, u"P-ann"_s, 2, 9, u"B9"_s),
            lesson(u"t10"_s, u"c6a"_s, u"art"_s, {}, 2, 10, u"B10"_s)});
        show({u"school_it"_s}, 1280);
        // The grid is looked up again on each attempt and kept in the same expression, so the
        // pointer used afterwards belongs to the grid that already has the P10 heading, not to an
        // earlier one.
        widgets::TimetableGrid* grid = nullptr;
        QTRY_VERIFY((grid = m_page->findChild<widgets::TimetableGrid*>(u"timetableGrid"_s))
            && grid->headerTexts().contains(u"P10"_s));
        // Two of these cells hold lessons and the third, Wednesday in period 9, is empty; empty
        // cells need a widget too, as it is what opens the dialog.
        QTRY_VERIFY(grid->cellAt(2, 9) && grid->cellAt(2, 10) && grid->cellAt(3, 9));
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"timetable page of ten periods"_s);

        tapCell(2, 10);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        QCOMPARE(sheet->findChild<QLineEdit*>(u"lessonRoom"_s)->text(), u"B10"_s);
        sheet->findChild<QLineEdit*>(u"lessonRoom"_s)->setText(u"Lab 10"_s);
        press(m_window.get(), u"sheetConfirm"_s);
        // Reading by the old id shows that the lesson was changed in place and not replaced by a
        // new row.
        QTRY_COMPARE(value(u"SELECT room FROM timetable_slot WHERE id = 't10'"_s), u"Lab 10"_s);
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());

        tapCell(3, 9);
        sheet = openSheet(m_window.get());
        press(m_window.get(), u"sheetConfirm"_s);
        // The sheet was confirmed without touching a field, so its starting values must be enough
        // to store a lesson in the cell that was tapped.
        QTRY_COMPARE(value(u"SELECT COUNT(*) FROM timetable_slot WHERE day_of_week = 3 AND period = 9"_s), u"1"_s);
    }

    void addingIntoATakenCellIsReportedAsAClash()
    {
        show({u"school_it"_s}, 1280);
        QTRY_VERIFY(m_page->findChild<QPushButton*>(u"timetableAdd"_s));
        // One lesson cannot clash with itself, so the banner must be absent before the second one
        // is added.
        QVERIFY(!m_page->findChild<tt::ConflictBanner*>());
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"timetableAdd"_s), Qt::LeftButton);
        openSheet(m_window.get());
        // The sheet is confirmed as it opens. The clash reported next shows that its starting
        // values are the class 6A, Monday and period 1, where t1 already stands.
        press(m_window.get(), u"sheetConfirm"_s);
        QTRY_VERIFY(m_page->findChild<tt::ConflictBanner*>());
        QCOMPARE(m_page->findChild<QLabel*>(u"timetableClashCount"_s)->text(), u"1 timetable clash"_s);
        // A count of one also means that the added lesson clashes by class alone; a teacher booked
        // twice would have been a further clash.
        QCOMPARE(m_page->findChild<QLabel*>(u"timetableClashLine"_s)->text(), u"• 6A has 2 lessons on Mon P1"_s);
    }

    void theBannerShowsFiveClashesAndCountsTheRest()
    {
        QList<domain::timetable::TimetableConflict> conflicts;
        for (int period = 1; period <= 7; ++period)
            conflicts.append({domain::timetable::ConflictKind::classDoubleBooked, 1, period,
                u"6A has 2 lessons on Mon P%1"_s.arg(period)});
        // The banner is built straight from a list, without page or database. Seven clashes give
        // five lines and a remainder of 7 - 5 = 2.
        const tt::ConflictBanner seven(conflicts);
        QCOMPARE(seven.findChildren<QLabel*>(u"timetableClashLine"_s).size(), 5);
        QCOMPARE(seven.findChild<QLabel*>(u"timetableClashMore"_s)->text(), u"…and 2 more"_s);
        // Exactly five is the edge: the lines are full but nothing is left over, so the remainder
        // line must not be created.
        const tt::ConflictBanner five(conflicts.mid(0, 5));
        QVERIFY(!five.findChild<QLabel*>(u"timetableClashMore"_s));
    }

    // 28 of the 30 Monday-Friday cells of periods 1-6 taken; the free ones are Monday P4 (the break) and
    // Friday P6: one lesson, written in one transaction, and none in the break.
    void autoFillKeepsToTheClassWeekAndNeverTheBreak()
    {
        QStringList taken;
        for (int day = 1; day <= 5; ++day) {
            for (int period = 1; period <= 6; ++period) {
                // Monday period 1 is skipped because t1 is already there, so the loop adds 30 - 3
                // = 27 lessons and the class has 28 with t1. The breaks of the other four days are
                // filled as well, which leaves Monday's as the one break that auto-fill could
                // wrongly choose.
                if ((day == 1 && (period == 1 || period == 4)) || (day == 5 && period == 6))
                    continue;
                // The ids carry day and period, for example f12 for Monday in period 2. The GLOB
                // pattern further down relies on this form to leave the seeded lessons out.
                taken << lesson(u"f%1%2"_s.arg(day).arg(period), u"c6a"_s, u"maths"_s, {}, day, period);
            }
        }
        seed(taken);
        QCOMPARE(value(u"SELECT COUNT(*) FROM timetable_slot WHERE sub_class_id = 'c6a'"_s), u"28"_s);
        show({u"school_it"_s}, 1280);
        QTRY_VERIFY(m_page->findChild<QPushButton*>(u"timetableAutoFill"_s));
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"timetableAutoFill"_s), Qt::LeftButton);
        QTRY_COMPARE(value(u"SELECT COUNT(*) FROM timetable_slot WHERE sub_class_id = 'c6a'"_s), u"29"_s);
        // With the f rows and t1 left out, the lesson just added remains. It must be on Friday in
        // period 6, with an empty room and no teacher.
        QCOMPARE(value(u"SELECT day_of_week || '/' || period || '/' || quote(room) || '/' || "
                       "quote(teacher_person_id) FROM timetable_slot WHERE id NOT GLOB 'f[1-5][1-6]' AND id <> 't1'"_s),
            u"5/6/''/NULL"_s);
        // ps_crud is PowerSync's upload queue. One distinct tx_id means that the queued changes
        // belong to a single transaction.
        QCOMPARE(value(u"SELECT COUNT(DISTINCT tx_id) FROM ps_crud"_s), u"1"_s);

        // Now every cell of the class's week is taken, the break aside.
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"timetableAutoFill"_s), Qt::LeftButton);
        // Monday period 4 is still free at this point, so the message also proves that the break
        // does not count as room.
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"The week is already full. Nothing to add."_s);
        QCOMPARE(value(u"SELECT COUNT(*) FROM timetable_slot WHERE sub_class_id = 'c6a'"_s), u"29"_s);
    }

    void aFailingWriteLeavesTheWeekAndSaysSo()
    {
        show({u"school_it"_s}, 1280);
        QTRY_VERIFY(m_page->findChild<widgets::TimetableGrid*>(u"timetableGrid"_s));
        // The trigger is created once the page is open and t1 is stored, so reading works as usual
        // and the next INSERT is the first to be refused.
        seed({u"CREATE TRIGGER refuse BEFORE INSERT ON timetable_slot BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s});
        tapCell(3, 2);
        openSheet(m_window.get());
        press(m_window.get(), u"sheetConfirm"_s);
        QTRY_VERIFY(widgets::transientMessageIsError(m_window.get()));
        QCOMPARE(value(u"SELECT COUNT(*) FROM timetable_slot"_s), u"1"_s);
        // The page must not keep showing a lesson that the database turned down.
        QCOMPARE(m_page->state().cells().size(), 1);
    }

    void thePrintedWeek_data()
    {
        QTest::addColumn<bool>("french");
        QTest::newRow("English") << false;
        QTest::newRow("French") << true;
    }
    void thePrintedWeek()
    {
        QFETCH(bool, french);
        const Language language(french);
        // Each cell gives a day, a period and up to three lines of text. The last one, in period
        // 8, lies beyond the six periods printed first and comes into play again when no period
        // count is given.
        QList<widgets::TtCell> cells {
            {1, 1, u"Maths"_s, u"Ann Abena"_s, u"Room B12"_s}, {3, 2, u"Art"_s, {}, {}}, {3, 8, u"Late"_s, {}, {}}};
        print::PrintableTable table = tt::timetablePrintTable(cells, 6, 4);
        // One column for the periods and five for Monday to Friday, although lessons fall on just
        // two of those days.
        QCOMPARE(table.headers.size(), 6);
        QCOMPARE(table.headers.first(), french ? u"Période"_s : u"Period"_s);
        QCOMPARE(table.headers.at(1), french ? u"lundi"_s : u"Monday"_s);
        QCOMPARE(table.rows.size(), 6);
        QCOMPARE(table.rows.at(3).first(), french ? u"4 (pause)"_s : u"4 (break)"_s);
        // Rows are indexed by period minus one and columns by day, since column 0 holds the
        // period: row 0, column 1 is Monday in period 1. The lines of a cell are joined by a
        // middle dot, and absent lines leave no separator behind, as "Art" shows.
        QCOMPARE(table.rows.at(0).at(1), u"Maths · Ann Abena · Room B12"_s);
        QCOMPARE(table.rows.at(1).at(3), u"Art"_s);
        QCOMPARE(table.flexWeights, (QList<int> {1, 3, 3, 3, 3, 3}));
        // The periods number the rows: no numbered column; the summary band has a line for every day.
        QVERIFY(!table.numbered);
        // French sets a no-break space before the colon, so the expected summary has to contain it
        // as well.
        const QString colon = french ? u"\u00a0:"_s : u":"_s;
        const QStringList days = french
            ? QStringList {u"lundi"_s, u"mardi"_s, u"mercredi"_s, u"jeudi"_s, u"vendredi"_s}
            : QStringList {u"Monday"_s, u"Tuesday"_s, u"Wednesday"_s, u"Thursday"_s, u"Friday"_s};
        // Period 8 lies outside the six-period day: not printed, not counted.
        const QStringList lessons {u"Maths 1"_s, u"-"_s, u"Art 1"_s, u"-"_s, u"-"_s};
        QStringList summary;
        // Gives lines such as "Monday: Maths 1" and "Tuesday: -", so a day without lessons keeps
        // its place in the band.
        for (qsizetype day = 0; day < days.size(); ++day)
            summary.append(days[day] + colon + u' ' + lessons[day]);
        QCOMPARE(table.summary, std::optional(summary));
        // A Saturday lesson adds its column; a teacher's week runs to its latest period, no break marked.
        cells.append({6, 2, u"Sport"_s, {}, {}});
        // Without a period count the latest lesson decides, here the one in period 8, so there are
        // eight rows. Without a break period, row 4 carries the bare number.
        table = tt::timetablePrintTable(cells, std::nullopt, std::nullopt);
        QCOMPARE(table.headers.last(), french ? u"samedi"_s : u"Saturday"_s);
        QCOMPARE(table.rows.size(), 8);
        QCOMPARE(table.rows.at(3).first(), u"4"_s);

        // Through the page: the title prompt, then a landscape PDF whose text reads the week.
        show({u"school_it"_s}, 1280);
        // The button is there as soon as the page is, but printing has to wait until it is
        // enabled.
        QTRY_VERIFY(m_page->findChild<QPushButton*>(u"timetablePrint"_s)->isEnabled());
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"timetablePrint"_s), Qt::LeftButton);
        QTRY_VERIFY(m_window->findChild<QPushButton*>(u"printConfirm"_s));
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"printConfirm"_s), Qt::LeftButton);
        // The job lands in the recording list of m_printing, where its name and PDF bytes can be
        // examined.
        QTRY_COMPARE(m_printing.prints->prints.size(), 1);
        QCOMPARE(m_printing.prints->prints.first().name, french ? u"Emploi du temps - 6A"_s : u"Timetable - 6A"_s);
        const QString text = testing::pdfPages(m_printing.prints->prints.first().pdf).join(u'\n');
        QVERIFY2(testing::pdfShows(text, french ? u"Période"_s : u"Period"_s), qPrintable(text));
        QVERIFY2(testing::pdfShows(text, french ? u"vendredi"_s : u"Friday"_s), qPrintable(text));
        QVERIFY2(testing::pdfShows(text, french ? u"4 (pause)"_s : u"4 (break)"_s), qPrintable(text));
        // The printed text comes from the lesson t1 in the database, not from the cells built
        // above; both describe the same Monday maths lesson.
        QVERIFY2(testing::pdfShows(text, u"Maths · Ann Abena"_s), qPrintable(text));
        // The French colon's no-break space may come out of the PDF's text as a plain one.
        QVERIFY2(testing::pdfShows(text, summary.last())
                || testing::pdfShows(text, QString(summary.last()).replace(QChar(0x00a0), u' ')),
            qPrintable(text));
        // Confirms in the finished PDF what the table's numbered flag said before: no running
        // number column is added beside the periods.
        QVERIFY2(!testing::pdfShows(text, french ? u"N°"_s : u"No."_s), qPrintable(text));
    }

    void theEngineLoadsTheStoredShapeAndSavesIt()
    {
        // The stored day list is untidy on purpose. The blank entry, the letter and the 9 are
        // dropped and the spaces ignored, which leaves 1, 3 and 5.
        seed({u"UPDATE school SET tt_days = '1, 3, ,x,9, 5', tt_break_period = NULL, tt_period_minutes = 50 WHERE "
              "id = 'S'"_s,
            u"INSERT INTO teacher_availability (id, school_id, person_id, day_of_week) VALUES ('a1', 'S', 'P-ann', "
            "6)"_s});
        tt::TimetableAdminPage* admin = showAdmin();
        QTRY_COMPARE(admin->state().teachingDays(), (QList<int> {1, 3, 5}));
        QCOMPARE(admin->findChild<QWidget*>(u"timetableBreakPeriod"_s)->findChild<QLineEdit*>()->text(), QString());
        QCOMPARE(admin->findChild<QWidget*>(u"timetablePeriodMinutes"_s)->findChild<QLineEdit*>()->text(), u"50"_s);
        // Ann keeps Saturday only, not a teaching day: none of her chips is ticked.
        QTRY_VERIFY(!admin->findChildren<QPushButton*>(u"timetableTeacherDay"_s).isEmpty());
        // A chip is traced to its teacher through the label in the same parent. Ann's chips must
        // be unticked, and those of a teacher with another name must be ticked.
        for (auto* chip : admin->findChildren<QPushButton*>(u"timetableTeacherDay"_s))
            QCOMPARE(chip->isChecked(), chip->parentWidget()->findChild<QLabel*>()->text() != u"Ann Abena"_s);
        auto* periods = admin->findChild<QWidget*>(u"timetablePeriodsPerDay"_s)->findChild<QLineEdit*>();
        // Saving with the period field emptied still leaves 6 in the database, neither NULL nor
        // zero. The same save writes the day list back in its tidy form, 1,3,5, and keeps the
        // absent break as NULL.
        periods->clear();
        QTest::mouseClick(admin->findChild<QPushButton*>(u"timetableSaveSettings"_s), Qt::LeftButton);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Settings saved."_s);
        QCOMPARE(value(u"SELECT tt_periods_per_day || '/' || tt_days || '/' || quote(tt_break_period) FROM school"_s),
            u"6/1,3,5/NULL"_s);
        // Saturday has no ticked chip on the page, so this checks that saving the settings does
        // not wipe a day stored for Ann that the page does not show.
        QCOMPARE(
            value(u"SELECT group_concat(day_of_week) FROM teacher_availability WHERE person_id = 'P-ann'"_s), u"6"_s);
    }

    // Form 1's week regenerated with its lessons cleared first: 7A's lesson stays and keeps Ann off Monday P1.
    void generatingALevelClearsOnlyItsLessonsAndBooksNoTeacherTwice()
    {
        // At the start Ann is booked twice on Monday in period 1, through t1 in 6A and t7 in 7A.
        // Clearing Form 1 removes t1, and t7 has to keep that period closed to her.
        seed({lesson(u"t7"_s, u"c7a"_s, u"maths"_s, u"P-ann"_s, 1, 1)});
        tt::TimetableAdminPage* admin = showAdmin();
        QTRY_VERIFY(!admin->state().levels().isEmpty());
        async::runTask(admin->state().chooseScope(u"L1"_s));
        // Clearing first is ticked without the test touching it, and the checks below rely on it.
        QVERIFY(admin->findChild<QCheckBox*>(u"timetableClearFirst"_s)->isChecked());
        QTest::mouseClick(admin->findChild<QPushButton*>(u"timetableGenerate"_s), Qt::LeftButton);
        // The message is set once the generation has ended, so waiting for it also waits for the
        // result to be stored.
        QTRY_VERIFY(admin->state().message().has_value());
        // Maths (coefficient 4) in 6A, art (no coefficient: 1 period) in 6B.
        QCOMPARE(*admin->state().message(), u"Placed 5 periods across 2 classes. No clashes; every subject fit."_s);
        // t1 belongs to Form 1 and is cleared; t7 belongs to Form 2 and must survive a generation
        // that was limited to the other level.
        QCOMPARE(value(u"SELECT COUNT(*) FROM timetable_slot WHERE id = 't1'"_s), u"0"_s);
        QCOMPARE(value(u"SELECT COUNT(*) FROM timetable_slot WHERE id = 't7'"_s), u"1"_s);
        // The single row counted here is t7 itself, so no generated lesson was given to Ann in
        // that period.
        QCOMPARE(value(u"SELECT COUNT(*) FROM timetable_slot WHERE teacher_person_id = 'P-ann' AND day_of_week = 1 "
                       "AND period = 1"_s),
            u"1"_s);
        QCOMPARE(value(u"SELECT COUNT(*) FROM timetable_slot WHERE period = 4"_s), u"0"_s);
        // The removal of the old lessons and the insertion of the new ones carry the same
        // transaction id, so they are queued for upload as one change.
        QCOMPARE(value(u"SELECT COUNT(DISTINCT tx_id) FROM ps_crud WHERE data LIKE '%timetable_slot%'"_s), u"1"_s);
        QVERIFY(admin->findChild<QLabel*>(u"timetableAdminMessage"_s)->isVisible());
    }

    void aWeekWithoutTeachingDaysPlacesNothing()
    {
        // 6C has no subject offered. It adds to the number of classes in the message but asks for
        // no periods.
        seed({u"UPDATE school SET tt_days = '' WHERE id = 'S'"_s,
            u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c6c', 'S', 'L1', '6C')"_s});
        tt::TimetableAdminPage* admin = showAdmin();
        QTRY_VERIFY(!admin->state().levels().isEmpty());
        QTRY_VERIFY(admin->state().teachingDays().isEmpty());
        async::runTask(admin->state().chooseScope(u"L1"_s));
        // The language is switched after the page was opened and before the generation, so the
        // message has to be worded in the language in force when it is made.
        const Language language(true);
        QTest::mouseClick(admin->findChild<QPushButton*>(u"timetableGenerate"_s), Qt::LeftButton);
        QTRY_VERIFY(admin->state().message().has_value());
        // The five unplaced periods are the four of maths in 6A and the one of art in 6B.
        QCOMPARE(*admin->state().message(),
            u"0 périodes placées sur 3 classes. 5 périodes de matière n'ont pas pu être placées (augmentez les "
            "périodes/jour ou les jours)."_s);
        // 6A still had t1 before this run, so a count of zero shows that the old lessons are
        // cleared even when nothing can be put in their place.
        QCOMPARE(value(u"SELECT COUNT(*) FROM timetable_slot WHERE sub_class_id IN ('c6a', 'c6b', 'c6c')"_s), u"0"_s);
    }

    void aCancelledGenerationStoresNothing()
    {
        tt::TimetableAdminPage* admin = showAdmin();
        QTRY_VERIFY(!admin->state().teachers().isEmpty());
        admin->state().cancel(); // nothing runs: nothing happens
        QVERIFY(!admin->state().busy());
        bool shown = false;
        // With the page as context object, the lambda runs in the page's thread and may touch its
        // widgets. It writes to a local variable, so the wait for busy() to end must stay before
        // the end of the test.
        connect(&admin->state(), &tt::TimetableAdminState::progressed, admin, [&](int, int) {
            // The widgets are examined before cancel() is called, because progress bar, cancel
            // button and spinner are expected while the work is running. Once they have been seen,
            // later progress signals are ignored.
            if (!shown) {
                shown = admin->findChild<QProgressBar*>(u"timetableGenerateProgress"_s)->isVisible()
                    && admin->findChild<QPushButton*>(u"timetableGenerateCancel"_s)->isVisible()
                    && admin->findChild<QPushButton*>(u"timetableGenerate"_s)->icon().name()
                        == widgets::ProgressSpinner::iconName;
                admin->state().cancel();
            }
        });
        QTest::mouseClick(admin->findChild<QPushButton*>(u"timetableGenerate"_s), Qt::LeftButton);
        QTRY_VERIFY(!admin->state().busy());
        QVERIFY(shown);
        QVERIFY(!admin->state().message());
        // t1 is still there although clearing first is the starting choice, so a cancelled run
        // does not carry out its deletions either.
        QCOMPARE(value(u"SELECT group_concat(id) FROM timetable_slot"_s), u"t1"_s);
    }

    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const Language language(french);
        const testing::RowTheme theme;
        // t2 shares Monday period 1 with t1, which brings up the clash banner for the picture. The
        // other two lessons add a cell with a room and one with a teacher.
        seed({lesson(u"t2"_s, u"c6a"_s, u"art"_s, {}, 1, 1), lesson(u"t3"_s, u"c6a"_s, u"art"_s, {}, 2, 5, u"Hall"_s),
            lesson(u"t4"_s, u"c6a"_s, u"maths"_s, u"P-ann"_s, 3, 2)});
        show({u"school_it"_s}, width);
        QTRY_VERIFY(m_page->findChild<tt::ConflictBanner*>());
        // A picture taken during an animation could differ from run to run, so the window has to
        // settle first.
        QVERIFY(testing::cameToRest(m_window.get()));
        QImage image = testing::grabWidget(m_window.get());
        // A blank or barely painted window has few colours, so this rejects a picture that shows
        // nothing.
        QVERIFY(testing::distinctColours(image) > 8);
        testing::keepScreenshot(image, u"timetable"_s, QString::fromLatin1(QTest::currentDataTag()));
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"timetable page"_s);

        tt::TimetableAdminPage* admin = showAdmin();
        QTRY_VERIFY(!admin->state().teachers().isEmpty());
        QVERIFY(testing::cameToRest(m_window.get()));
        image = testing::grabWidget(m_window.get());
        // The prefix keeps this picture from taking the name of the page's own picture, which uses
        // the same row tag.
        testing::keepScreenshot(image, u"timetable"_s, u"engine-"_s + QString::fromLatin1(QTest::currentDataTag()));
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"timetable engine"_s);
    }

    // The engine page opened in the other language, then switched to the row's, shows the texts of the engine
    // page opened in the row's language, and stays legible.
    void theEngineFollowsALanguageSwitch_data() { testing::addPageScreenshotRows(); }
    void theEngineFollowsALanguageSwitch()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const testing::RowTheme theme;
        const Language before(!french);
        show({u"school_it"_s}, width);
        tt::TimetableAdminPage* switched = showAdmin();
        QTRY_VERIFY(!switched->state().teachers().isEmpty());
        // Scope and window are moved out so that the next show() does not destroy the first page.
        // The scope is declared before the window, so at the end of the test the window is
        // destroyed first, as in cleanup().
        const std::unique_ptr<state::ProviderScope> firstScope = std::move(m_scope);
        const std::unique_ptr<QWidget> first = std::move(m_window);
        // The first window is still open when the language changes here, so its page has to renew
        // its texts in place. The page built afterwards gives the texts to compare with.
        const Language after(french);
        show({u"school_it"_s}, width);
        tt::TimetableAdminPage* built = showAdmin();
        QTRY_VERIFY(!built->state().teachers().isEmpty());
        QVERIFY(testing::cameToRest(first.get()) && testing::cameToRest(m_window.get()));
        QUILLORA_VERIFY_SAME_TEXTS(switched, built, u"timetable engine"_s);
        QUILLORA_VERIFY_LEGIBLE(first.get(), u"timetable engine after a language switch"_s);
    }

    // The page kept on one class, as a class's page shows it: no scope or class to choose, the class as its
    // title, and the editing actions for whoever that page lets change the class.
    void oneClassAsAClassPageShowsIt_data() { testing::addPageScreenshotRows(); }
    void oneClassAsAClassPageShowsIt()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const Language language(french);
        const testing::RowTheme theme;
        seed({lesson(u"t2"_s, u"c6b"_s, u"art"_s, {}, 2, 5, u"Hall"_s)});
        // A principal may not edit on the ordinary page, as the role test shows. The true in
        // ShownClass grants it for this class, so the editing checks below depend on that flag and
        // not on the role.
        show({u"principal"_s}, width, u"P-me"_s, tt::TimetablePage::ShownClass {u"S"_s, {u"c6b"_s, u"6B"_s}, true});
        QTRY_VERIFY(!m_page->state().loading());
        QCOMPARE(m_page->state().classId(), std::optional(u"c6b"_s));
        QCOMPARE(m_page->state().scopes(), QList {tt::Scope::byClass});
        QVERIFY(m_page->state().editsClass());
        QVERIFY(!m_page->findChild<QWidget*>(u"timetableClassPicker"_s));
        QVERIFY(!m_page->findChild<QPushButton*>(u"timetableScopeByTeacher"_s));
        QVERIFY(m_page->findChild<QPushButton*>(u"timetableAutoFill"_s));
        // The cell is the art lesson of 6B; t1 belongs to 6A and must not appear.
        QTRY_COMPARE(m_page->state().cells().size(), 1);
        QVERIFY(testing::cameToRest(m_window.get()));
        const QImage image = testing::grabWidget(m_window.get());
        testing::keepScreenshot(image, u"timetable"_s, u"class-"_s + QString::fromLatin1(QTest::currentDataTag()));
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"timetable of one class"_s);
    }

private:
    // Opens a window of the given width with the timetable page in it. Call it once per test, or
    // again after m_window and m_scope have been moved elsewhere. A failing QVERIFY in here
    // returns from this helper, not from the test that called it.
    void show(QStringList roles, int width, QString personId = u"P-me"_s,
        std::optional<tt::TimetablePage::ShownClass> shown = std::nullopt)
    {
        m_scope = scopeFor(std::move(roles), std::move(personId));
        m_window = std::make_unique<QWidget>();
        // The scope is attached before the page is created, so it is in place on the parent when
        // the page's constructor runs.
        m_scope->attach(m_window.get());
        m_window->resize(width, 860);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Pages that the timetable page wants to open are kept in m_pushed instead of being shown;
        // cleanup() releases them.
        auto push = [this](std::unique_ptr<QWidget> page) { m_pushed.push_back(std::move(page)); };
        m_page
            = shown ? new tt::TimetablePage(push, *shown, m_window.get()) : new tt::TimetablePage(push, m_window.get());
        layout->addWidget(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // The engine page of school S in the window, as "Adjust & regenerate" opens it.
    tt::TimetableAdminPage* showAdmin()
    {
        // A test that needs just the engine page can call this directly and gets a wide window for
        // the IT officer. If a window is open already, its width and roles are kept.
        if (!m_window)
            show({u"school_it"_s}, 1280);
        // Deleting the page also takes it out of the layout. The pointer is cleared with it, so
        // tapCell() and other uses of m_page have to come before this call.
        delete m_page;
        m_page = nullptr;
        auto* admin = new tt::TimetableAdminPage(u"S"_s, m_window.get());
        m_window->layout()->addWidget(admin);
        // The page joins a window that is already on screen, so it is shown explicitly. The window
        // owns it, and the returned pointer is good for as long as that window lives.
        admin->show();
        return admin;
    }

    void tapCell(int day, int period)
    {
        // The grid is fetched anew for each tap, so no pointer is held across a reload of the
        // page.
        auto* grid = m_page->findChild<widgets::TimetableGrid*>(u"timetableGrid"_s);
        QVERIFY(grid);
        // Days count from 1 for Monday and periods from 1. The check below stops the helper before
        // the click if the grid has no widget for that cell.
        QWidget* cell = grid->cellAt(day, period);
        QVERIFY(cell);
        QTest::mouseClick(cell, Qt::LeftButton);
    }

    // The owners are declared from the database up to the window. Members are destroyed in reverse
    // order, which matches the order in cleanup().
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    // Not an owner: the page belongs to the window, and the pointer is null once showAdmin() or
    // cleanup() has run.
    tt::TimetablePage* m_page = nullptr;
    std::vector<std::unique_ptr<QWidget>> m_pushed;
};

QTEST_MAIN(TestTimetablePage)
#include "test_timetable_page.moc"
