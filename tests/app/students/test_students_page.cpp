// The students list in a window: the wide table (its header count, Add by role and by the database, 25 rows a
// page with 10/25/50/100, the class cell of a pupil without class, the search, a row opening the pupil's page),
// the narrow list (its pager, its groups following the page, the empty texts, the offered print title and the
// print of every page's rows), the page without a school, and screenshots wide and narrow in both languages.
#include "../widgets/kit_fixture.h"
#include "students_fixture.h"

#include "core/platform/engine_access.h"
#include "core/print/pdf_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/filter_bar.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/page_header.h"
#include "core/widgets/paginated_table_view.h"
#include "core/widgets/snack_bar.h"
#include "engine/engine_messenger.h"
#include "features/students/presentation/mobile/students_mobile.h"
#include "features/students/presentation/student_pages.h"
#include "features/students/presentation/students_page.h"
#include "features/students/presentation/wide/students_wide.h"
#include "support/event_loop.h"
#include "support/fake_printing.h"
#include "support/legibility/legibility.h"
#include "support/legibility/shown_text_list.h"
#include "support/pdf_text.h"
#include "support/screenshots/screenshot.h"
#include "support/table_rows.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::students;
using namespace students_test;

namespace {

// Rows that init() puts into the database before each test. The pupils seeded later refer to S,
// c1a and c1b by id, so these statements must run first. No pupil is ever placed in Form 2A, so it
// stays an empty class.
const QStringList kSchool {
    u"INSERT INTO school (id, name, school_code, default_language) VALUES ('S', 'Lycée de Bonabéri', 'LYB001', "
    "'en')"_s,
    u"INSERT INTO level (id, school_id, name, order_index) VALUES ('L1', 'S', 'Form 1', 1), ('L2', 'S', 'Form 2', "
    "2)"_s,
    u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1a', 'S', 'L1', 'Form 1A'), ('c1b', 'S', "
    "'L1', 'Form 1B'), ('c2a', 'S', 'L2', 'Form 2A')"_s,
};

// Three pupils of every status but applicant.
const QStringList kThree {
    u"INSERT INTO student (id, school_id, first_name, last_name, status, gender, student_code, current_sub_class_id) "
    "VALUES ('s1', 'S', 'Ada', 'Ngono', 'enrolled', 'female', 'LYB001-S0001', 'c1a'), ('s2', 'S', 'Bruno', "
    "'Mbarga', 'withdrawn', 'male', 'LYB001-S0002', 'c1b'), ('s3', 'S', 'Chantal', 'Eto', 'graduated', 'female', "
    "NULL, NULL)"_s,
};

// `count` pupils P001… named by number: the first 14 in Form 1A, the next in Form 1B, the last one without a
// class; the odd ones charged fees they have not paid (the school has a published fee structure).
QStringList pupils(int count)
{
    // The fee structure goes in before the charges that name it as 'fs'.
    QStringList statements {u"INSERT INTO fee_structure (id, school_id, name, amount, is_published) VALUES ('fs', "
                            "'S', 'Tuition', 50000, 1)"_s};
    for (int i = 1; i <= count; ++i) {
        // The number is padded to three digits, so 7 gives P007 and the ids sort as text in the
        // order of their numbers.
        const QString id = u"P%1"_s.arg(i, 3, 10, QChar(u'0'));
        // The last pupil is tested first, so they have no class even when count is 14 or less.
        // With 30 pupils, P001 to P014 are in Form 1A, P015 to P029 (15 pupils) in Form 1B and
        // P030 in none; the expected headings rest on these numbers.
        const QString subClass = i == count ? u"NULL"_s : i <= 14 ? u"'c1a'"_s : u"'c1b'"_s;
        // The class value brings its own quotes, because NULL must reach the SQL unquoted. The id
        // is also part of the last name, so pupil 60 is shown as "Pupil NP060".
        statements << u"INSERT INTO student (id, school_id, first_name, last_name, status, gender, student_code, "
                      "current_sub_class_id) VALUES ('%1', 'S', 'Pupil', 'N%1', 'enrolled', '%2', 'LYB001-%1', %3)"_s
                          .arg(id, i % 2 ? u"female"_s : u"male"_s, subClass);
        // Even pupils get no charge at all, and the tests expect the page to list them as "Paid".
        // Of 60 pupils 30 are therefore "Not paid", 7 of them among the 14 of Form 1A.
        if (i % 2)
            statements << u"INSERT INTO student_fee_charge (id, school_id, student_id, fee_structure_id, amount, "
                          "waived_amount) VALUES ('fc-%1', 'S', '%1', 'fs', 50000, 0)"_s.arg(id);
    }
    return statements;
}

// A missing or hidden subtitle gives an empty string, so a QTRY_COMPARE on it keeps waiting until
// the label is there.
QString subtitleOf(QWidget* page)
{
    auto* label = page->findChild<QLabel*>(u"pageHeaderSubtitle"_s);
    return label && label->isVisible() ? label->text() : QString();
}

} // namespace

// Each test seeds rows, opens a StudentsPage with show(), waits with QTRY_ macros until the rows
// have arrived, and then acts on the page through wide() or mobile(). The window's width decides
// which of the two layouts is there. What the page does outwards ends up in two members that the
// tests read: m_pushed for the pages it opens and m_prints for what it prints. Database, scope and
// window are made anew for each test and data row, while the messenger, the theme and the
// registered pupil pages are set up once.
class TestStudentsPage : public QObject {
    Q_OBJECT

    engine::EngineMessenger m_messenger;
    std::shared_ptr<testing::KeptPrints> m_prints;
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child widget; it points to the page shown last and is null between
    // tests.
    StudentsPage* m_page = nullptr;
    // The pages that StudentsPage handed to its push callback. They are kept here and not shown,
    // so a test can count them and read their label.
    std::vector<std::unique_ptr<QWidget>> m_pushed;

private Q_SLOTS:
    void initTestCase()
    {
        kit_test::setUpTheme();
        print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS));
        m_prints = testing::installFakePrinting(m_messenger);
        m_messenger.startDelivering();
        // The messenger is passed by pointer; as a member it lives as long as the test object.
        platform::setMessengerForTesting(&m_messenger);
        // The pupil pages as the pupil feature registers them: labels naming what they were opened with.
        registerStudentDetailPage([](QString id, QString name) {
            auto page = std::make_unique<QLabel>(u"detail "_s + id + u" "_s + name);
            page->setObjectName(u"detailPage"_s);
            return page;
        });
        // Without a student id the label ends in "new", which tells adding a pupil from editing
        // one.
        registerAddStudentPage([](QString schoolId, QString subClassId, std::optional<QString> studentId) {
            auto page = std::make_unique<QLabel>(
                u"add "_s + schoolId + u" "_s + subClassId + u" "_s + studentId.value_or(u"new"_s));
            page->setObjectName(u"addPage"_s);
            return page;
        });
    }

    // Qt Test runs this before each data row too, so the pupils seeded for one row are gone in the
    // next.
    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
    }
    // The window goes before the scope it is attached to, and the scope before the database, so
    // nothing is destroyed while something built on it still exists.
    void cleanup()
    {
        m_page = nullptr;
        m_window.reset();
        m_scope.reset();
        m_database.reset();
        m_pushed.clear();
        // The keeper itself serves the whole run, so its list is emptied here; the print tests
        // expect exactly one print or none.
        m_prints->prints.clear();
    }

    // The count takes every listed pupil, withdrawn and graduated ones too.
    void theHeaderCountsEveryListedPupil_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("three") << 3 << false << u"3 enrolled"_s;
        QTest::newRow("three, French") << 3 << true << u"3 inscrits"_s;
        QTest::newRow("one, French") << 1 << true << u"1 inscrit"_s;
        QTest::newRow("none") << 0 << false << u"No students enrolled"_s;
    }
    void theHeaderCountsEveryListedPupil()
    {
        QFETCH(int, rows);
        QFETCH(bool, french);
        QFETCH(QString, subtitle);
        const Language language(french);
        if (rows == 3)
            seed(kThree);
        else if (rows == 1)
            seed({u"INSERT INTO student (id, school_id, first_name, last_name, status) VALUES ('s9', 'S', 'Di', "
                  "'Fon', 'withdrawn')"_s});
        show({u"principal"_s}, 1280);
        QTRY_COMPARE(subtitleOf(m_page), subtitle);
        // The only row without pupils is an English one, so these texts are compared in English
        // alone.
        if (rows == 0) {
            QTRY_COMPARE(labels(m_page, u"placeholderTitle"_s), QStringList {u"No students yet"_s});
            QCOMPARE(labels(m_page, u"placeholderText"_s), QStringList {u"Enrolled students appear here."_s});
        }
    }

    // "Add" is there for the principal and the IT officer only, and only usable while the database is open;
    // in both layouts.
    void addFollowsTheRoleAndTheDatabase_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("shown");
        // Five cases in two widths give ten rows; 1280 opens the wide layout and 420 the narrow
        // one.
        for (const int width : {1280, 420}) {
            const QByteArray shape = width > 600 ? "wide" : "narrow";
            QTest::newRow((shape + " principal").constData()) << u"principal"_s << true << width << true;
            QTest::newRow((shape + " IT officer").constData()) << u"school_it"_s << true << width << true;
            QTest::newRow((shape + " secretary").constData()) << u"secretary"_s << true << width << false;
            QTest::newRow((shape + " vice-principal").constData()) << u"vice_principal"_s << true << width << false;
            // Here the button is expected to be visible but disabled: the role decides whether it
            // is shown, the database whether it can be used.
            QTest::newRow((shape + " principal, database not open").constData())
                << u"principal"_s << false << width << true;
        }
    }
    void addFollowsTheRoleAndTheDatabase()
    {
        QFETCH(QString, role);
        QFETCH(bool, ready);
        QFETCH(int, width);
        QFETCH(bool, shown);
        seed(kThree);
        // Reset before the page is built, so that the page opens in the waiting state.
        if (!ready)
            local::powerSyncReady.resetForTesting();
        show({role}, width);
        if (ready) {
            // Either layout ends the wait: pupil tiles in the narrow one, a visible table in the
            // wide one. wide() is null in the narrow layout, hence the checks before the table is
            // asked.
            QTRY_VERIFY(!m_page->findChildren<QWidget*>(u"studentTile"_s).isEmpty()
                || (wide() && wide()->table() && wide()->table()->isVisible()));
        } else {
            QTRY_VERIFY(labels(m_page, u"placeholderTitle"_s).contains(u"Waiting for sync…"_s));
            QCOMPARE(labels(m_page, u"placeholderText"_s), QStringList {u"Student data is syncing to this device."_s});
        }
        auto* add = m_page->findChild<QPushButton*>(u"studentsAdd"_s);
        // A button that does not exist and one that is hidden both count as not shown.
        QCOMPARE(add != nullptr && add->isVisible(), shown);
        if (!add)
            return;
        QCOMPARE(add->isEnabled(), ready);
        QTest::mouseClick(add, Qt::LeftButton);
        if (!ready) {
            QVERIFY(m_pushed.empty());
            return;
        }
        // Compared without waiting, so the page must be pushed within the click itself. The size
        // is checked first because front() needs an element.
        QCOMPARE(m_pushed.size(), size_t(1));
        // The two spaces surround an empty class id: the button on the list passes the school but
        // no class.
        QCOMPARE(qobject_cast<QLabel*>(m_pushed.front().get())->text(), u"add S  new"_s);
    }

    // 25 rows a page to start, 10/25/50/100 offered; a pupil without class reads "Unassigned"; the search finds a
    // status too; a row opens the pupil's page.
    void theWideTablePagesSearchesAndOpens()
    {
        seed(pupils(60));
        show({u"principal"_s}, 1280);
        QTRY_VERIFY(wide() && wide()->table());
        widgets::PaginatedTableView* table = wide()->table();
        QTRY_COMPARE(table->shownRows().size(), 25);
        QCOMPARE(subtitleOf(m_page), u"60 enrolled"_s);
        QCOMPARE(table->findChild<QLabel*>(u"tableRange"_s)->text(), u"1-25 of 60"_s);
        auto* size = table->findChild<QPushButton*>(u"tablePageSize"_s);
        QTest::mouseClick(size, Qt::LeftButton);
        widgets::AppSheet* sheet = nullptr;
        // The assignment inside the macro is repeated at each try, so sheet is set as soon as the
        // sheet has opened.
        QTRY_VERIFY((sheet = m_window->findChild<widgets::AppSheet*>()));
        QStringList offered;
        widgets::MobileListTile* fifty = nullptr;
        for (auto* option : sheet->findChildren<widgets::MobileListTile*>()) {
            offered << option->title();
            if (option->title() == u"50")
                fifty = option;
        }
        // This comparison also guards the click below: if 50 were not offered, the test would end
        // here, before the null pointer is used.
        QCOMPARE(offered, (QStringList {u"10"_s, u"25"_s, u"50"_s, u"100"_s}));
        QTest::mouseClick(fifty, Qt::LeftButton);
        QTRY_COMPARE(table->shownRows().size(), 50);

        // The search finds a class name as the table shows it.
        QTest::keyClicks(table->searchField(), u"unassigned"_s);
        // Only the last of the 60 pupils has no class, so one row is left. The lower-case text
        // must find "Unassigned", so the search may not depend on case.
        QTRY_COMPARE(table->shownRows().size(), 1);
        // P060 has an even number and is therefore male and without a charge, which the table
        // shows as "Paid".
        QTRY_COMPARE(testing::tableTexts(table),
            (QStringList {u"Pupil NP060"_s, u"LYB001-P060"_s, u"Unassigned"_s, u"Male"_s, u"Paid"_s, u"Enrolled"_s}));
        QVERIFY(testing::clickTableRow(table, u"Pupil NP060"_s));
        QCOMPARE(m_pushed.size(), size_t(1));
        QCOMPARE(qobject_cast<QLabel*>(m_pushed.front().get())->text(), u"detail P060 Pupil NP060"_s);
    }

    // The narrow pager: nothing gives 0-0 of 0 on page 1 of 1 with both arrows off; 30 pupils give rows 26-30 on
    // page 2, each class heading counting the class's matching pupils on every page; scrolled to its end, the
    // pager lies clear of the floating Add button.
    void theNarrowPagerCountsTheRows()
    {
        // The page is opened on a school without pupils on purpose; they are added further down
        // while it is on show.
        show({u"principal"_s}, 420);
        QTRY_VERIFY(mobile() && mobile()->findChild<QLabel*>(u"studentsRange"_s)->isVisible());
        QCOMPARE(text(u"studentsRange"_s), u"0-0 / 0"_s);
        QCOMPARE(text(u"studentsPageText"_s), u"1 / 1"_s);
        QVERIFY(!button(u"studentsPrevious"_s)->isEnabled());
        QVERIFY(!button(u"studentsNext"_s)->isEnabled());
        QTRY_COMPARE(labels(m_page, u"placeholderTitle"_s), QStringList {u"No students yet"_s});

        // The rows are written while the page is open, so the list has to follow the database by
        // itself. 30 pupils at 25 a page make 2 pages.
        seed(pupils(30));
        QTRY_COMPARE(text(u"studentsRange"_s), u"1-25 / 30"_s);
        QCOMPARE(text(u"studentsPageText"_s), u"1 / 2"_s);
        // Page 1 ends at P025, so only 11 pupils of Form 1B are on it, yet its heading counts all
        // 15.
        QCOMPARE(headers(), (QStringList {u"Form 1A  (14)"_s, u"Form 1B  (15)"_s}));
        QTest::mouseClick(button(u"studentsNext"_s), Qt::LeftButton);
        QCOMPARE(text(u"studentsRange"_s), u"26-30 / 30"_s);
        QCOMPARE(text(u"studentsPageText"_s), u"2 / 2"_s);
        QVERIFY(button(u"studentsPrevious"_s)->isEnabled());
        QVERIFY(!button(u"studentsNext"_s)->isEnabled());
        // Page 2 holds P026 to P029 of Form 1B, whose heading still says 15, and P030 without a
        // class.
        QCOMPARE(headers(), (QStringList {u"Form 1B  (15)"_s, u"Unassigned  (1)"_s}));

        auto* scroll = mobile()->findChild<QScrollArea*>();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        auto* add = mobile()->findChild<QPushButton*>(u"studentsAdd"_s);
        auto* pager = mobile()->findChild<QWidget*>(u"studentsPageBar"_s);
        QVERIFY(add && add->isVisible() && pager->isVisible());
        // geometry() is relative to the button's parent, while the pager is mapped to the
        // StudentsMobile. The two rectangles can be compared only as long as Add is a direct child
        // of that widget. The check is repeated because the layout may settle after the scrolling.
        QTRY_VERIFY2(!add->geometry().intersects(QRect(pager->mapTo(mobile(), QPoint()), pager->size())),
            qPrintable(u"Add %1,%2 over the pager at %3"_s.arg(add->x()).arg(add->y()).arg(
                pager->mapTo(mobile(), QPoint()).y())));

        // A search that finds nothing says so; the stored page is held within the new count.
        QTest::keyClicks(mobile()->findChild<QLineEdit*>(u"studentsSearch"_s), u"zz"_s);
        QTRY_COMPARE(labels(m_page, u"placeholderTitle"_s), QStringList {u"No matches"_s});
        QCOMPARE(text(u"studentsRange"_s), u"0-0 / 0"_s);
        QCOMPARE(text(u"studentsPageText"_s), u"1 / 1"_s);
    }

    // A class and "Not paid" give "Student list - Form 1A, Not paid"; the print holds the matching pupils of
    // every page, not only those of the page shown.
    void theNarrowPrintNamesTheChoicesAndTakesEveryPage()
    {
        seed(pupils(60));
        show({u"principal"_s}, 420);
        QTRY_VERIFY(mobile() && !m_page->findChildren<QWidget*>(u"studentTile"_s).isEmpty());
        QCOMPARE(mobile()->composedTitle(), u"Student list"_s);
        mobile()->setSelection(0, 1); // Form 1A
        mobile()->setSelection(2, 2); // Not paid
        QCOMPARE(mobile()->composedTitle(), u"Student list - Form 1A, Not paid"_s);
        // The odd pupils from P001 to P013.
        QCOMPARE(mobile()->matchingRows().size(), 7);
        // Index 0 takes the choice back, so the class drops out of the title and the 30 unpaid
        // pupils of the whole school match.
        mobile()->setSelection(0, 0);
        // At 25 a page the 30 matching pupils need two pages, so a print of the shown page alone
        // would lack some of them.
        mobile()->setPageSize(25);
        QCOMPARE(mobile()->matchingRows().size(), 30);
        QCOMPARE(mobile()->composedTitle(), u"Student list - Not paid"_s);

        QTest::mouseClick(button(u"studentsPrint"_s), Qt::LeftButton);
        QLineEdit* title = nullptr;
        QTRY_VERIFY((title = m_window->findChild<QLineEdit*>(u"printTitleField"_s)));
        QCOMPARE(title->text(), u"Student list - Not paid"_s);
        // The button is already off while the title is being asked for, so a second print cannot
        // be started; it comes back once the print is done.
        QVERIFY(!button(u"studentsPrint"_s)->isEnabled());
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"printConfirm"_s), Qt::LeftButton);
        QTRY_COMPARE(m_prints->prints.size(), 1);
        QCOMPARE(m_prints->prints.first().name, u"Student list - Not paid"_s);
        // simplified() turns line breaks and runs of spaces into single spaces, so the search for
        // a name does not depend on how pdftotext lays out the columns.
        const QString pdf = testing::poppler(u"pdftotext"_s, m_prints->prints.first().pdf).simplified();
        // Row 59 is on the third page of the list; the paid pupils are left out.
        QVERIFY2(testing::pdfShows(pdf, u"Pupil NP059"_s), qPrintable(pdf));
        QVERIFY(testing::pdfShows(pdf, u"Pupil NP001"_s));
        // P002 has no charge and so does not match "Not paid".
        QVERIFY(!testing::pdfShows(pdf, u"Pupil NP002"_s));
        QTRY_VERIFY(button(u"studentsPrint"_s)->isEnabled());
    }

    void nothingToPrintSaysSo()
    {
        show({u"principal"_s}, 420);
        QTRY_VERIFY(mobile());
        QTest::mouseClick(button(u"studentsPrint"_s), Qt::LeftButton);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"There is nothing to print."_s);
        // Read after the message has appeared, when the click has been dealt with.
        QVERIFY(m_prints->prints.isEmpty());
    }

    void withoutASchoolThePageSaysSo()
    {
        // show() passes on only the roles, so the scope without a school is built here. The
        // database still holds the school S; the page must go by the scope.
        m_scope = scopeFor({u"principal"_s}, std::nullopt);
        showPage(1280);
        QTRY_COMPARE(labels(m_page, u"placeholderTitle"_s), QStringList {u"No active school"_s});
        QCOMPARE(labels(m_page, u"placeholderText"_s), QStringList {u"Join or select a school to view students."_s});
    }

    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const Language language(french);
        const testing::RowTheme theme;
        seed(pupils(40));
        // Both pupils are on the first page of 25, so the picture shows applicant and withdrawn
        // beside enrolled.
        seed({u"UPDATE student SET status = 'applicant' WHERE id = 'P003'"_s,
            u"UPDATE student SET status = 'withdrawn' WHERE id = 'P004'"_s});
        show({u"principal"_s}, width);
        if (width > 600)
            QTRY_VERIFY(wide() && wide()->table() && wide()->table()->shownRows().size() == 25);
        else
            QTRY_VERIFY(m_page->findChildren<QWidget*>(u"studentTile"_s).size() == 25);
        quillora::testing::settle();
        const QImage image = testing::grabWidget(m_window.get());
        // A window left blank or hardly painted would have only a few colours.
        QVERIFY(testing::distinctColours(image) > 8);
        QVERIFY(!testing::keepScreenshot(image, u"students"_s, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"students page"_s);
    }

    // The page opened in the other language, then switched to the row's, shows the texts of the page opened in
    // the row's language, and stays legible.
    void theLanguageSwitchMatchesAPageBuiltInIt_data() { testing::addPageScreenshotRows(); }
    void theLanguageSwitchMatchesAPageBuiltInIt()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const testing::RowTheme theme;
        seed(pupils(40));
        seed({u"UPDATE student SET status = 'applicant' WHERE id = 'P003'"_s,
            u"UPDATE student SET status = 'withdrawn' WHERE id = 'P004'"_s});
        // Reads m_page at each call, so the same check serves the first page and the second one
        // that replaces it.
        const auto shownRows = [this, width] {
            return width > 600 ? wide() && wide()->table() && wide()->table()->shownRows().size() == 25
                               : m_page->findChildren<QWidget*>(u"studentTile"_s).size() == 25;
        };
        const Language before(!french);
        show({u"principal"_s}, width);
        QTRY_VERIFY(shownRows());
        // show() overwrites m_scope and m_window, which would destroy the first page, so both are
        // moved out before the second call. The scope is declared first because locals are
        // destroyed in reverse order: the window then goes before its scope, as in cleanup().
        const std::unique_ptr<state::ProviderScope> firstScope = std::move(m_scope);
        const std::unique_ptr<QWidget> first = std::move(m_window);
        // The first window is still open here, so its texts must change in place; the page built
        // next gives the texts to compare with.
        const Language after(french);
        show({u"principal"_s}, width);
        QTRY_VERIFY(shownRows());
        quillora::testing::settle();
        QUILLORA_VERIFY_SAME_TEXTS(first.get(), m_window.get(), u"students page"_s);
        // Only the switched page is checked here; screenshots() checks a page built in the
        // language for the same rows.
        QUILLORA_VERIFY_LEGIBLE(first.get(), u"students page after a language switch"_s);
    }

private:
    // Call it once in a test, or move m_scope and m_window out before calling again: the scope is
    // replaced first, while the previous window would still be attached to it.
    void show(QStringList roles, int width)
    {
        m_scope = scopeFor(std::move(roles));
        showPage(width);
    }
    // Needs m_scope to be set. It returns once the window is exposed, so that clicks and pictures
    // find it on the screen; the rows may arrive later, and the callers wait for them.
    void showPage(int width)
    {
        m_window = std::make_unique<QWidget>();
        // Attached before the page is created inside the window, so the scope is in place when the
        // page's constructor runs.
        m_scope->attach(m_window.get());
        m_window->resize(width, 860);
        auto* layout = new QVBoxLayout(m_window.get());
        // Without margins the page gets the full width asked for, which is what selects the
        // layout.
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new StudentsPage(
            [this](std::unique_ptr<QWidget> page) { m_pushed.push_back(std::move(page)); }, m_window.get());
        layout->addWidget(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Searched anew at each call and null while the other layout is shown. It needs an open page,
    // as m_page is null before show().
    StudentsWide* wide() const { return m_page->findChild<StudentsWide*>(); }
    StudentsMobile* mobile() const { return m_page->findChild<StudentsMobile*>(); }
    // The label must exist, so wait for the layout before asking for its text.
    QString text(const QString& name) const { return m_page->findChild<QLabel*>(name)->text(); }
    // Looked up by the common base class, so it finds push buttons and tool buttons alike.
    QAbstractButton* button(const QString& name) const { return m_page->findChild<QAbstractButton*>(name); }
    QStringList headers() const
    {
        QStringList texts;
        // findChildren also returns hidden headings, so only the visible ones are taken as those
        // of the current page.
        for (auto* header : m_page->findChildren<widgets::MobileSectionHeader*>(u"studentsGroupHeader"_s))
            if (header->isVisible())
                texts << header->text();
        return texts;
    }
};

// The test class is declared in a source file with Q_OBJECT, so its moc output has to be included
// below.
QTEST_MAIN(TestStudentsPage)
#include "test_students_page.moc"
