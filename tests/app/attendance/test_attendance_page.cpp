// The daily register page in a window: who marks and who only reads, a status set with the mouse and one that
// could not be saved, the phone layout marking the rest present, the school's day, a pupil's totals, the printed
// registers, and the page as it shows in both languages, both widths and both themes.
#include "attendance_fixture.h"

#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/snack_bar.h"
#include "features/attendance/presentation/attendance_page.h"
#include "support/event_loop.h"
#include "support/legibility/legibility.h"
#include "support/motion_rest.h"
#include "support/pdf_text.h"
#include "support/screenshots/screenshot.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace attendance_test;
using namespace classes_test;

namespace {

// Ada alone has a record on the day the tests open, and it is late, so the page starts at 3
// pupils, 1 late and 2 unmarked. The four earlier rows feed her totals: 3 present, 1 late and 1
// absent make 5 days. Moving one of them onto 2025-03-04 would change the day's counts as well.
const QString kDay
    = u"INSERT INTO attendance_record (id, school_id, student_id, sub_class_id, on_date, status) "
      "VALUES ('a1', 'S', 'p1', 'c2b', '2025-03-04', 'late'), "
      "('h1', 'S', 'p1', 'c2b', '2025-03-03', 'present'), ('h2', 'S', 'p1', 'c2b', '2025-03-02', 'present'), "
      "('h3', 'S', 'p1', 'c2b', '2025-03-01', 'present'), ('h4', 'S', 'p1', 'c2b', '2025-02-28', 'absent')"_s;

// Leaves out labels that exist but are hidden, themselves or through a parent. Comparing the
// result with a one-item list therefore also proves that no second label of that name is showing.
QStringList shownTexts(QWidget* parent, const QString& name)
{
    QStringList texts;
    for (auto* label : parent->findChildren<QLabel*>(name)) {
        if (label->isVisible())
            texts << label->text();
    }
    return texts;
}

} // namespace

// Each test builds its window with show(), works it by mouse where it has something to change, and
// checks both the widgets and, through SQL, the stored rows. Saving and redrawing finish after the
// click returns, so the first check after an action waits (QTRY_) and the ones behind it usually
// don't. Checks that something did not happen first wait for a sign that the page is ready, or let
// pending events run.
class TestAttendancePage : public QObject {
    Q_OBJECT

    PrintingScreens m_printing;

private Q_SLOTS:
    // Runs once for the whole class, so the recorded prints are shared by the tests and cleanup()
    // has to empty them.
    void initTestCase() { m_printing.start(QStringLiteral(QUILLORA_TEST_ASSETS)); }
    // Runs before each test and each data row. The database must stand before seed() can write to
    // it, and kDay comes after kSchool because its record names a pupil and a class from there.
    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
        seed({kDay});
    }
    // Takes things down from the top: the window owns the page, so the bare pointer is just
    // cleared, then the window goes before the scope attached to it, and the scope before the
    // database. Emptying the prints lets every row of theRegistersPrint expect exactly one.
    void cleanup()
    {
        m_page = nullptr;
        m_window.reset();
        m_scope.reset();
        m_database.reset();
        m_printing.prints->prints.clear();
    }

    // Marking an unmarked pupil adds a row: the unmarked count goes from 2 to 1 and absent shows
    // 1.
    void theDisciplineMasterMarksWithTheMouse()
    {
        show({u"discipline_master"_s}, 1280);
        QCOMPARE(shownTexts(m_page, u"attendanceChipTotal"_s), QStringList {u"Total 3"_s});
        QCOMPARE(shownTexts(m_page, u"attendanceChipUnmarked"_s), QStringList {u"2 not marked yet"_s});
        QCOMPARE(shownTexts(m_page, u"attendanceChip_late"_s), QStringList {u"Late  1"_s});
        // Ben (second row) absent.
        QPushButton* absent = segment(1, u"absent"_s);
        QVERIFY(absent->isEnabled());
        QCOMPARE(absent->toolTip(), u"Absent"_s);
        QTest::mouseClick(absent, Qt::LeftButton);
        // Waits for the stored row, with its class and school, in one string. The checks that
        // follow do not wait, so the page must already show the new status by the time the row can
        // be read.
        QTRY_COMPARE(value(u"SELECT status || ':' || sub_class_id || ':' || school_id FROM attendance_record WHERE "
                           "student_id = 'p2' AND on_date = '2025-03-04'"_s),
            u"absent:c2b:S"_s);
        QVERIFY(absent->isChecked());
        QCOMPARE(shownTexts(m_page, u"attendanceChip_absent"_s), QStringList {u"Absent  1"_s});
        QCOMPARE(shownTexts(m_page, u"attendanceChipUnmarked"_s), QStringList {u"1 not marked yet"_s});
        // Tapping the selected segment again changes nothing.
        QTest::mouseClick(absent, Qt::LeftButton);
        QVERIFY(absent->isChecked());
        QCOMPARE(value(u"SELECT COUNT(*) FROM attendance_record WHERE student_id = 'p2'"_s), u"1"_s);
    }

    // For a role that may only read, the segments are disabled yet still show the stored status:
    // Ada's late stays checked, and a click on Ben's absent has no effect.
    void aPrincipalReadsAndSeesTheSchoolsDay()
    {
        show({u"principal"_s}, 1280);
        QPushButton* late = segment(0, u"late"_s);
        QVERIFY(!late->isEnabled());
        QVERIFY(late->isChecked());
        QTest::mouseClick(segment(1, u"absent"_s), Qt::LeftButton);
        QVERIFY(!segment(1, u"absent"_s)->isChecked());
        QPushButton* school = button(u"attendanceSchoolWide"_s);
        QVERIFY(school && school->isVisible());
        QTest::mouseClick(school, Qt::LeftButton);
        // Form 2B has 1 of 3 pupils marked, so it is the one class counted as unfinished. Form 3A
        // has no pupils and stands at 0/0, which does not count as unfinished. The class of school
        // T is missing from the list.
        QTRY_COMPARE(shownTexts(m_window.get(), u"attendanceSchoolDayTotals"_s),
            QStringList {u"Absent 0  ·  Late 1  ·  1 class(es) not fully marked"_s});
        QCOMPARE(shownTexts(m_window.get(), u"attendanceClassCounts"_s),
            (QStringList {u"Marked 1/3  ·  A 0  L 1"_s, u"Marked 0/0  ·  A 0  L 0"_s}));
        QCOMPARE(m_window->findChildren<QWidget*>(u"attendanceClassOpen"_s).size(), 2);
        press(m_window.get(), u"attendanceSheetClose"_s);
        // Ada's five records: 3 present, 1 late, 1 absent.
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
        QTest::mouseClick(button(u"attendanceSummaryButton"_s), Qt::LeftButton);
        // Late counts as attended: (3 + 1) / 5 gives 80%. Ben and Cy have no records and get 0%
        // instead of a division by zero.
        QTRY_COMPARE(
            shownTexts(m_window.get(), u"attendanceSummaryRate"_s), (QStringList {u"80%"_s, u"0%"_s, u"0%"_s}));
        QCOMPARE(shownTexts(m_window.get(), u"attendanceSummaryCounts"_s).value(0), u"P 3  A 1  L 1  E 0  ·  5 days"_s);
    }

    // The classes are deleted before the page is built, and show() is told not to wait for a
    // register, since there is no class to show one for.
    void aTeacherWithoutTheOverviewAndAnEmptySchool()
    {
        seed({u"DELETE FROM sub_class"_s});
        show({u"teacher"_s}, 1280, false);
        QTRY_VERIFY(m_page->findChild<QWidget*>(u"attendanceClassPicker"_s));
        // Waiting for this button first gives meaning to the next check, because button() would
        // also return null on a page that is still loading.
        QTRY_VERIFY(button(u"attendanceSummaryButton"_s));
        QVERIFY(!button(u"attendanceSchoolWide"_s));
        QVERIFY(!button(u"attendanceSummaryButton"_s)->isEnabled());
        QVERIFY(!button(u"attendancePrint"_s)->isEnabled());
        QVERIFY(m_page->findChildren<QFrame*>(u"attendanceRow"_s).isEmpty());
    }

    // The page shows a tapped status only as long as it can be stored. When the write fails, the
    // segment, the count and the row must all be back at late.
    void aStatusThatCannotBeSavedGoesBack()
    {
        show({u"discipline_master"_s}, 1280);
        // The device's database refuses every write from now on.
        async::runTask(local::powerSyncDb->execute(u"PRAGMA query_only = ON"_s));
        QTest::mouseClick(segment(0, u"absent"_s), Qt::LeftButton);
        // Only the start of the message is compared, since the error text behind it comes from the
        // database. The segments are then looked up afresh, so the checks hold even if the rows
        // were rebuilt.
        QTRY_VERIFY(widgets::transientMessageIn(m_window.get()).startsWith(u"The change was not saved: "_s));
        QVERIFY(segment(0, u"late"_s)->isChecked());
        QVERIFY(!segment(0, u"absent"_s)->isChecked());
        QCOMPARE(shownTexts(m_page, u"attendanceChip_late"_s), QStringList {u"Late  1"_s});
        QCOMPARE(value(u"SELECT status FROM attendance_record WHERE id = 'a1'"_s), u"late"_s);
    }

    // At 420 pixels the page uses its phone layout, where one button fills in the pupils without a
    // status.
    void thePhoneMarksTheRestPresent()
    {
        show({u"discipline_master"_s}, 420);
        QTRY_VERIFY(m_page->findChild<QWidget*>(u"attendanceMobile"_s));
        QCOMPARE(shownTexts(m_page, u"attendanceUnmarkedText"_s), QStringList {u"2 not marked yet"_s});
        auto* rest = button(u"mark_rest_present"_s);
        QCOMPARE(rest->text(), u"Mark the other 2 present"_s);
        QCOMPARE(shownTexts(m_page, u"attendanceTally_present"_s), QStringList {u"P  0"_s});
        QTest::mouseClick(rest, Qt::LeftButton);
        QTRY_VERIFY(m_page->findChild<QWidget*>(u"attendanceAllMarked"_s)->isVisible());
        // Ada's late must survive, with present added for the other two alone. The inner query
        // sorts the rows so that the joined text comes out in a fixed order.
        QCOMPARE(value(u"SELECT group_concat(student_id || ':' || status, ' ') FROM (SELECT * FROM attendance_record "
                       "WHERE on_date = '2025-03-04' ORDER BY student_id)"_s),
            u"p1:late p2:present p3:present"_s);
        QCOMPARE(shownTexts(m_page, u"attendanceTally_present"_s), QStringList {u"P  2"_s});
        QCOMPARE(shownTexts(m_page, u"attendanceTally_late"_s), QStringList {u"L  1"_s});
        QCOMPARE(shownTexts(m_page, u"attendanceTallyTotal"_s), QStringList {u"Total 3"_s});
        // A tap on a status button stores it.
        QTest::mouseClick(
            m_page->findChildren<QPushButton*>(u"attendanceStatusButton_excused"_s).at(2), Qt::LeftButton);
        // Index 2 is Cy, whom the button above has just marked present, so this tap changes an
        // existing row from present to excused.
        QTRY_COMPARE(
            value(u"SELECT status FROM attendance_record WHERE student_id = 'p3' AND on_date = '2025-03-04'"_s),
            u"excused"_s);
    }

    // Two pupils are unmarked here too, but the banner that offers to mark them is left out for a
    // role that cannot write. Ben, at index 1, has no record, so a tap that got through would show
    // up as a count of 1.
    void aReaderOnThePhoneHasNoBanner()
    {
        show({u"vice_principal"_s}, 420);
        QTRY_VERIFY(m_page->findChild<QWidget*>(u"attendanceMobile"_s));
        QVERIFY(!m_page->findChild<QWidget*>(u"attendanceRestBanner"_s));
        QTest::mouseClick(m_page->findChildren<QPushButton*>(u"attendanceStatusButton_absent"_s).at(1), Qt::LeftButton);
        // A local write completes before it returns: once what the click posted has run, any mark is stored.
        testing::settle();
        QCOMPARE(value(u"SELECT COUNT(*) FROM attendance_record WHERE student_id = 'p2'"_s), u"0"_s);
    }

    // The sheet is built in the interface language and printed in the school's document language.
    void theRegistersPrint_data()
    {
        // The choice is the row in the sheet picker: 0 prints the register as taken, 1 a blank
        // one. The texts in "shown" must occur in the PDF in the order given, those in "absent"
        // nowhere in it.
        QTest::addColumn<bool>("french");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("as taken") << false << 0
                                  << QStringList {u"Student"_s, u"Status"_s, u"Ada Abe"_s, u"Late"_s, u"Ben Bello"_s,
                                         u"Not marked"_s}
                                  << QStringList {u"Présent"_s};
        QTest::newRow("as taken, French")
            << true << 0
            << QStringList {u"Élève"_s, u"Statut"_s, u"Ada Abe"_s, u"En retard"_s, u"Ben Bello"_s, u"Non marqué"_s}
            << QStringList {u"Not marked"_s};
        // Ada is late on this day, yet the blank sheet must not say so: it carries the names and
        // empty columns, no stored status.
        QTest::newRow("blank") << false << 1 << QStringList {u"Student"_s, u"Ada Abe"_s, u"Cy Chi"_s}
                               << QStringList {u"Late"_s, u"Not marked"_s};
        QTest::newRow("blank, French") << true << 1 << QStringList {u"Élève"_s, u"Ada Abe"_s, u"Cy Chi"_s}
                                       << QStringList {u"En retard"_s, u"Non marqué"_s};
    }
    void theRegistersPrint()
    {
        QFETCH(bool, french);
        QFETCH(int, choice);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        // The language must be set before show() builds the page and stay set until the PDF has
        // been read, so it is held in a local for the whole test.
        const Language language(french);
        if (french)
            seed({u"UPDATE school SET default_language = 'fr' WHERE id = 'S'"_s});
        show({u"principal"_s}, 1280);
        QTest::mouseClick(button(u"attendancePrint"_s), Qt::LeftButton);
        chooseInSheet(choice);
        QLineEdit* title = nullptr;
        QTRY_VERIFY((title = m_window->findChild<QLineEdit*>(u"printTitleField"_s)));
        QCOMPARE(title->text(),
            (french ? u"Registre d'appel - Form 2B - 2025-03-04"_s : u"Attendance register - Form 2B - 2025-03-04"_s));
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"printConfirm"_s), Qt::LeftButton);
        QTRY_COMPARE(m_printing.prints->prints.size(), 1);
        const QStringList pages = testing::pdfPages(m_printing.prints->prints.first().pdf);
        // Line breaks and runs of spaces in the extracted text become single spaces, so a text
        // that wraps in the PDF is still found.
        const QString pdf = pages.join(u'\n').simplified();
        QVERIFY2(testing::firstOutOfOrder(pdf, shown).isEmpty(), qPrintable(pdf));
        for (const QString& text : absent)
            QVERIFY2(!pdf.contains(text), qPrintable(pdf));
        if (choice == 1) {
            // The letter columns head the table after the pupil's name, French late as R.
            const QString student = shown.first();
            // The header is picked from the untouched first page, because the joined text has lost
            // its line breaks. The line should end in "Student P A L E", or "Élève P A R E" in
            // French.
            const QString header = pages.value(0).split(u'\n').filter(student).value(0).simplified();
            QVERIFY2(header.endsWith(student + (french ? u" P A R E"_s : u" P A L E"_s)), qPrintable(header));
        }
    }

    void cancellingTheChoicePrintsNothing()
    {
        show({u"principal"_s}, 1280);
        QTest::mouseClick(button(u"attendancePrint"_s), Qt::LeftButton);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        sheet->dismiss();
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
        // Nothing is expected to appear, so there is nothing to wait for. Without letting pending
        // events run, both checks could pass before a wrongly opened print step had shown itself.
        testing::settle();
        QVERIFY(!m_window->findChild<QLineEdit*>(u"printTitleField"_s));
        QVERIFY(m_printing.prints->prints.isEmpty());
    }

    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // Language and theme are locals made before show() and alive until the end, so the page is
        // both built and pictured under them.
        const Language language(french);
        const testing::RowTheme theme;
        show({u"discipline_master"_s}, width);
        // The picture is taken once movement has stopped, otherwise it could catch the page
        // halfway through an animation.
        QVERIFY(testing::cameToRest(m_window.get()));
        const QImage image = testing::grabWidget(m_window.get());
        // Guards against keeping the picture of a window that painted little or nothing.
        QVERIFY(testing::distinctColours(image) > 8);
        QVERIFY(
            !testing::keepScreenshot(image, u"attendance"_s, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"attendance page"_s);
    }

private:
    // Meant to be called once per test, after the data is seeded. The scope is attached to the
    // window before the page is created inside it. Pass false for expectRows when no register can
    // appear, or the last wait would run out and fail.
    void show(QStringList roles, int width, bool expectRows = true)
    {
        m_scope = scopeFor(std::move(roles));
        m_window = std::make_unique<QWidget>();
        m_scope->attach(m_window.get());
        m_window->resize(width, 860);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new attendance::AttendancePage(m_window.get());
        layout->addWidget(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Pins the page to the day that kDay fills, so the result does not depend on the date the
        // tests run.
        m_page->chooseDate(QDate(2025, 3, 4));
        QTRY_VERIFY(button(u"attendanceDate"_s));
        if (expectRows) {
            const auto shown = [this](const QString& name) {
                auto* part = m_page->findChild<QWidget*>(name);
                return part && part->isVisible();
            };
            // Either layout will do, as the width decides which of the two is showing.
            QTRY_VERIFY(shown(u"attendanceRegisterCard"_s) || shown(u"attendanceMobile"_s));
        }
    }

    // Searches the whole window, open sheets included, and returns the first visible match. Null
    // means missing or hidden, and some tests rely on that to prove a button is not offered.
    QPushButton* button(const QString& name)
    {
        for (auto* found : m_window->findChildren<QPushButton*>(name)) {
            if (found->isVisible())
                return found;
        }
        return nullptr;
    }

    // The segment of `status` in the register's row `row`.
    QPushButton* segment(int row, const QString& status)
    {
        // Rows count from 0 in the order shown, by last name: 0 is Ada, 1 Ben, 2 Cy. The row must
        // exist, so call this after show() has waited for the register.
        return m_page->findChildren<QFrame*>(u"attendanceRow"_s)
            .at(row)
            ->findChild<QPushButton*>(u"attendanceSegment_"_s + status);
    }

    // Finds the tile by its row property instead of its text, so the same index works in both
    // languages.
    void chooseInSheet(int index)
    {
        widgets::AppSheet* sheet = openSheet(m_window.get());
        QVERIFY(sheet);
        for (auto* tile : sheet->findChildren<widgets::MobileListTile*>()) {
            if (tile->property("pickerRow").toInt() == index) {
                QTest::mouseClick(tile, Qt::LeftButton);
                return;
            }
        }
        QFAIL("no such choice");
    }

    // Members are destroyed in reverse order, so this order repeats that of cleanup(): window,
    // scope, database. Keep the database first.
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    attendance::AttendancePage* m_page = nullptr;
};

QTEST_MAIN(TestAttendancePage)
#include "test_attendance_page.moc"
