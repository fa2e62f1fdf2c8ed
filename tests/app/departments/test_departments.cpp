// The departments page and a department's page in a window: who manages departments, the name sheet, choosing
// a head with the 'hod' roles that follow, deleting, printing, reviewing lesson notes, and screenshots.
#include "app/classes/classes_fixture.h"

#include "core/platform/engine_access.h"
#include "core/print/pdf_theme.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/snack_bar.h"
#include "engine/engine_messenger.h"
#include "features/departments/presentation/department_detail_page.h"
#include "features/departments/presentation/departments_page.h"
#include "support/event_loop.h"
#include "support/fake_printing.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace classes_test;

namespace {

// Sciences (head Ann, two subjects, two lesson notes) and Arts (no head). Ann and Bob teach; Bob held the head's
// role once (inactive); Vic is vice-principal; the principal P-me is offered no department.
const QStringList kSchool {
    u"INSERT INTO school (id, name, default_language) VALUES ('S', 'Lycée de Bonabéri', 'en')"_s,
    u"INSERT INTO person (id, full_name) VALUES ('P-me', 'Mo Etoa'), ('P-ann', 'Ann Abena'), ('P-bob', 'Bob Biya'), "
    "('P-vic', 'Vic Vu')"_s,
    u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r-me', 'S', 'P-me', "
    "'principal', 1), ('r-ann', 'S', 'P-ann', 'teacher', 1), ('r-annh', 'S', 'P-ann', 'hod', 1), ('r-bob', 'S', "
    "'P-bob', 'teacher', 1), ('r-bobh', 'S', 'P-bob', 'hod', 0), ('r-vic', 'S', 'P-vic', 'vice_principal', 1)"_s,
    u"INSERT INTO department (id, school_id, name, hod_person_id) VALUES ('dsci', 'S', 'Sciences', 'P-ann'), "
    "('darts', 'S', 'Arts', NULL)"_s,
    u"INSERT INTO subject (id, school_id, name, coefficient, department_id) VALUES ('maths', 'S', 'Maths', 4, "
    "'dsci'), ('bio', 'S', 'Biology', NULL, 'dsci'), ('art', 'S', 'Drawing', 2, 'darts')"_s,
    u"INSERT INTO sub_class (id, school_id, name) VALUES ('c5a', 'S', '5A')"_s,
    u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, teacher_person_id) VALUES ('o1', 'S', "
    "'maths', 'c5a', 'P-bob')"_s,
    u"INSERT INTO staff_employment (id, school_id, person_id, staff_code, primary_department_id) VALUES ('e1', 'S', "
    "'P-ann', 'LYB-STF-001', 'dsci')"_s,
    u"INSERT INTO lesson_note (id, school_id, subject_id, sub_class_id, author_person_id, title, status, created_at) "
    "VALUES ('n1', 'S', 'maths', 'c5a', 'P-bob', 'Fractions', 'submitted', '2026-01-02'), ('n2', 'S', 'bio', NULL, "
    "NULL, 'Cells', 'validated', '2026-01-01'), ('n3', 'S', 'art', NULL, NULL, 'Colours', 'odd', '2026-01-03')"_s,
};

// Gives the texts in the order findChildren walks the widget tree, so a comparison with a list
// checks the order on screen as well as the words. It does not wait: after a change, wrap the call
// in QTRY_COMPARE.
QStringList labels(QWidget* parent, const QString& name)
{
    QStringList texts;
    for (auto* label : parent->findChildren<QLabel*>(name)) {
        // isVisible is false when a parent is hidden, so labels on a tab that is not in front are
        // left out. Tests must bring a tab forward before reading it.
        if (label->isVisible())
            texts << label->text();
    }
    return texts;
}

// Looks for the row again and again until a sheet or list has filled, then clicks it. If two
// visible rows share a title, the last one found is clicked.
void tapRow(QWidget* host, const QString& title)
{
    widgets::MobileListTile* found = nullptr;
    // On a timeout QTRY_VERIFY returns from this lambda and not from tapRow, so the check of
    // `found` below is what prevents a click on null. The failure is still recorded against the
    // running test.
    [&] {
        QTRY_VERIFY([&] {
            for (widgets::MobileListTile* tile : host->findChildren<widgets::MobileListTile*>()) {
                if (tile->isVisible() && tile->title() == title)
                    found = tile;
            }
            return found != nullptr;
        }());
    }();
    if (found)
        QTest::mouseClick(found, Qt::LeftButton);
}

} // namespace

// Each test gets a new database from init, then builds one window through show (the list) or
// openDetail (one department) and reads both the widgets and the tables. The window, scope and
// database are members, so cleanup can take them down in a fixed order even when a check ends a
// test early.
class TestDepartments : public QObject {
    Q_OBJECT

    classes_test::PrintingScreens m_printing;

private Q_SLOTS:
    // Started once for the whole run. The record of prints is therefore shared between tests, and
    // cleanup has to empty it.
    void initTestCase() { m_printing.start(QStringLiteral(QUILLORA_TEST_ASSETS)); }

    void init()
    {
        // The database comes first because seed writes to it. Tests that need other rows call seed
        // again before opening the page.
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
    }
    void cleanup()
    {
        // The page belongs to the window, so the plain pointer is dropped before the window goes.
        m_page = nullptr;
        m_pushed.clear();
        // Widgets go before the scope they were attached to, and the scope before the database.
        // Another order would let a live page or provider outlast what it reads from.
        m_window.reset();
        m_scope.reset();
        m_database.reset();
        // Without this, theListPrints could count a print made by an earlier test.
        m_printing.prints->prints.clear();
    }

    // The four roles differ in what they may change, not in what they see: the card texts checked
    // below are the same for each row.
    void onlyPrincipalsAndITManage_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("manages");
        QTest::newRow("principal") << u"principal"_s << true;
        QTest::newRow("IT officer") << u"school_it"_s << true;
        QTest::newRow("vice-principal") << u"vice_principal"_s << false;
        QTest::newRow("head of department") << u"hod"_s << false;
    }
    void onlyPrincipalsAndITManage()
    {
        QFETCH(QString, role);
        QFETCH(bool, manages);
        show({role}, 1280);
        // The cards are sorted by name: Sciences is inserted first, yet Arts comes first here.
        // Index 0 is thus Arts and index 1 Sciences, which the menu calls in the other tests rely
        // on.
        QTRY_COMPARE(labels(m_page, u"departmentCardName"_s), (QStringList {u"Arts"_s, u"Sciences"_s}));
        // Arts has Drawing alone, and Sciences has Maths and Biology, so this covers the singular
        // and the plural.
        QCOMPARE(labels(m_page, u"departmentCardSubjects"_s), (QStringList {u"1 subject"_s, u"2 subjects"_s}));
        QCOMPARE(labels(m_page, u"departmentCardHead"_s), (QStringList {u"No head assigned"_s, u"HOD: Ann Abena"_s}));
        // One menu for each of the two cards, or none. findChildren also returns hidden widgets,
        // so 0 means that the menus were not made, not just that they are out of sight.
        QCOMPARE(m_page->findChildren<QToolButton*>(u"departmentMenu"_s).size(), manages ? 2 : 0);
        QCOMPARE(bool(m_page->findChild<QPushButton*>(u"departmentsAdd"_s)), manages);
        QVERIFY(m_page->findChild<QPushButton*>(u"departmentsPrint"_s)->isEnabled());
        // Anybody opens a department.
        QTest::mouseClick(m_page->findChildren<QFrame*>(u"departmentCard"_s).at(1), Qt::LeftButton);
        // There is no wait here: the page must hand over the new widget during the click itself.
        // show's callback keeps it in m_pushed instead of putting it on screen.
        QCOMPARE(m_pushed.size(), size_t(1));
        QCOMPARE(m_pushed.front()->findChild<QLabel*>(u"departmentTitle"_s)->text(), u"Sciences"_s);
    }

    // The length is measured after trimming: \" L \" is three characters but one letter, and is
    // refused. A good name is stored without its outer spaces.
    void theNameSheetWantsTwoLetters()
    {
        show({u"principal"_s}, 1280);
        QTRY_VERIFY(m_page->findChild<QPushButton*>(u"departmentsAdd"_s));
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"departmentsAdd"_s), Qt::LeftButton);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        QTRY_VERIFY(sheet->findChild<widgets::AdaptiveTextField*>(u"departmentName"_s));
        auto* name = sheet->findChild<widgets::AdaptiveTextField*>(u"departmentName"_s);
        QTest::keyClicks(name->lineEdit(), u" L "_s);
        press(m_window.get(), u"departmentSave"_s);
        QCOMPARE(name->errorText(), u"Enter a department name"_s);
        // The refusal must leave the sheet open, so that the name can be corrected in place.
        QVERIFY(m_window->findChild<widgets::AppSheet*>());
        // keyClicks adds to what the field holds, so without clearing it the second name would
        // begin with the refused \" L \".
        name->lineEdit()->clear();
        QTest::keyClicks(name->lineEdit(), u"  Languages "_s);
        press(m_window.get(), u"departmentSave"_s);
        // The open list picks up the new row by itself and puts it in its place by name, between
        // Arts and Sciences.
        QTRY_COMPARE(labels(m_page, u"departmentCardName"_s), (QStringList {u"Arts"_s, u"Languages"_s, u"Sciences"_s}));
        // The exact match in SQL proves the trimming, and the NULL shows that a new department
        // starts without a head.
        QCOMPARE(
            value(u"SELECT COUNT(*) FROM department WHERE name = 'Languages' AND hod_person_id IS NULL"_s), u"1"_s);
    }

    // Before each choice Ann's head role is active and Bob's is inactive. The rows cover the
    // outcomes: an old role row is switched on again, a missing one is added, and the former
    // head's role is switched off unless she still heads another department.
    void choosingAHeadMovesTheHeadsRole_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("annHeadsArts");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("roles");
        // Roles as person:active, by row.
        QTest::newRow("Bob, whose old role comes back")
            << u"Bob Biya"_s << false << u"P-bob"_s << u"r-annh:0,r-bobh:1"_s;
        // Ann loses Sciences but keeps Arts, so r-annh stays at 1. In the row above she heads
        // nothing else and it falls to 0.
        QTest::newRow("Bob, while Ann heads Arts") << u"Bob Biya"_s << true << u"P-bob"_s << u"r-annh:1,r-bobh:1"_s;
        QTest::newRow("Vic, who had no head's role")
            << u"Vic Vu"_s << false << u"P-vic"_s << u"r-annh:0,r-bobh:0,new:1"_s;
        // \"No HOD\" is a row of the same sheet. The word 'none' stands for NULL, through the
        // ifnull in the query below.
        QTest::newRow("nobody") << u"No HOD"_s << false << u"none"_s << u"r-annh:0,r-bobh:0"_s;
    }
    void choosingAHeadMovesTheHeadsRole()
    {
        QFETCH(QString, choice);
        QFETCH(bool, annHeadsArts);
        QFETCH(QString, head);
        QFETCH(QString, roles);
        // Done before the window opens, so the page starts with Ann as head of both departments.
        if (annHeadsArts)
            seed({u"UPDATE department SET hod_person_id = 'P-ann' WHERE id = 'darts'"_s});
        show({u"principal"_s}, 1280);
        // triggerMenu takes a button by index and does not wait, so both cards must be there
        // first.
        QTRY_COMPARE(m_page->findChildren<QToolButton*>(u"departmentMenu"_s).size(), 2);
        triggerMenu(1, u"departmentAssignHod"_s);
        // The candidates: teachers, class masters, heads and vice-principals, not the principal.
        tapRow(m_window.get(), choice);
        QTRY_COMPARE(value(u"SELECT ifnull(hod_person_id, 'none') FROM department WHERE id = 'dsci'"_s), head);
        // An added role has an id the test cannot know, so an id without the 'r-' prefix is
        // written as 'new'. The inner query puts the seeded rows first, by id, and the others
        // last: choosing Vic gives r-annh:0,r-bobh:0,new:1.
        QCOMPARE(value(u"SELECT group_concat(CASE WHEN id LIKE 'r-%' THEN id ELSE 'new' END || ':' || is_active) FROM "
                       "(SELECT * FROM role_assignment WHERE role = 'hod' ORDER BY id LIKE 'r-%' DESC, id)"_s),
            roles);
        // However the role came about, switched on or added, the chosen person must end with
        // exactly one active row. With no head there is no person to count for.
        if (head != u"none"_s)
            QCOMPARE(
                value(u"SELECT COUNT(*) FROM role_assignment WHERE role = 'hod' AND is_active = 1 AND person_id = '"_s
                    + head + u"'"_s),
                u"1"_s);
        // PowerSync marks queued writes with the local transaction they belong to. One distinct
        // tx_id means that the new head and the role changes were written together, so neither can
        // be kept without the other. The count takes in the whole queue, so seeding must leave
        // nothing there.
        QCOMPARE(value(u"SELECT COUNT(DISTINCT tx_id) FROM ps_crud"_s), u"1"_s);
        // value(1) gives an empty string when the list is short, so the check simply tries again
        // while the cards are being rebuilt; at(1) would assert.
        QTRY_COMPARE(labels(m_page, u"departmentCardHead"_s).value(1),
            head == u"none"_s ? u"No head assigned"_s : u"HOD: "_s + choice);
    }

    // An IT officer may choose the head but not give the Head of department role: the head is kept, no role row
    // is written, and the officer is told why.
    void anItOfficersHeadIsToldTheRoleWasNotGiven()
    {
        // Same steps as for the principal, but Vic has no 'hod' row in the seeded data, so any
        // such row found later was written by this choice.
        show({u"school_it"_s}, 1280);
        QTRY_COMPARE(m_page->findChildren<QToolButton*>(u"departmentMenu"_s).size(), 2);
        triggerMenu(1, u"departmentAssignHod"_s);
        tapRow(m_window.get(), u"Vic Vu"_s);
        QTRY_COMPARE(value(u"SELECT ifnull(hod_person_id, 'none') FROM department WHERE id = 'dsci'"_s), u"P-vic"_s);
        // is_active is not part of the condition, so even an inactive role row would fail this.
        QCOMPARE(value(u"SELECT COUNT(*) FROM role_assignment WHERE role = 'hod' AND person_id = 'P-vic'"_s), u"0"_s);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()),
            u"The head of department is saved, but the Head of department role was not given: only the principal or "
            "the proprietor gives it. Ask them to add the role on the person's record."_s);
    }

    void deletingADepartmentLeavesItsSubjects()
    {
        show({u"school_it"_s}, 1280);
        QTRY_COMPARE(m_page->findChildren<QToolButton*>(u"departmentMenu"_s).size(), 2);
        triggerMenu(1, u"departmentDelete"_s);
        QTRY_VERIFY(m_window->findChild<QPushButton*>(u"confirmAccept"_s));
        // The 2 counts Maths and Biology, the subjects of Sciences.
        QCOMPARE(m_window->findChild<QLabel*>(u"confirmMessage"_s)->text(),
            u"Its 2 subject(s) will be left without a department."_s);
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"confirmAccept"_s), Qt::LeftButton);
        QTRY_COMPARE(labels(m_page, u"departmentCardName"_s), QStringList {u"Arts"_s});
        // Deleting removes the department from the list but does not rewrite its subjects on the
        // device: both rows still hold 'dsci'.
        QCOMPARE(value(u"SELECT COUNT(*) FROM subject WHERE department_id = 'dsci'"_s), u"2"_s);
    }

    void theListPrints()
    {
        // A head of department manages nothing on this page, as the role table above shows, but
        // may still print the list.
        show({u"hod"_s}, 1280);
        QTRY_VERIFY(m_page->findChild<QPushButton*>(u"departmentsPrint"_s));
        QTRY_VERIFY(m_page->findChild<QPushButton*>(u"departmentsPrint"_s)->isVisible());
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"departmentsPrint"_s), Qt::LeftButton);
        // If the print preview does not open, the message shown in the window becomes the text of
        // the failure.
        QTRY_VERIFY2(m_window->findChild<QPushButton*>(u"printConfirm"_s),
            qPrintable(widgets::transientMessageIn(m_window.get())));
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"printConfirm"_s), Qt::LeftButton);
        // The fake keeps the job instead of sending it to a printer. Exactly one is expected,
        // because cleanup emptied the record.
        QTRY_COMPARE(m_printing.prints->prints.size(), 1);
        QCOMPARE(m_printing.prints->prints.first().name, u"Department list"_s);
    }

    void withoutDepartmentsNothingPrints()
    {
        // The rows go before the page opens, so it is tested starting empty. The print button is
        // still there, but disabled.
        seed({u"DELETE FROM department"_s});
        show({u"principal"_s}, 1280);
        QTRY_COMPARE(labels(m_page, u"departmentsEmptyText"_s), QStringList {u"No departments yet."_s});
        QVERIFY(!m_page->findChild<QPushButton*>(u"departmentsPrint"_s)->isEnabled());
    }

    // Opened as Bob, a plain teacher, to show that reading a department needs no leading role.
    // Each tab is brought to the front before its labels are read, since labels skips hidden ones.
    void theDetailListsTheDepartment()
    {
        auto* page = openDetail({u"teacher"_s}, u"P-bob"_s, u"dsci"_s, u"Sciences"_s, u"P-ann"_s, u"Ann Abena"_s);
        QCOMPARE(page->findChild<QLabel*>(u"departmentHead"_s)->text(), u"HOD: Ann Abena"_s);
        // Subjects are sorted by name, so Biology comes first. Its coefficient is NULL and reads
        // as 1.0, while Maths has 4.
        QTRY_COMPARE(labels(page, u"departmentSubjectCoefficient"_s), (QStringList {u"Coeff 1.0"_s, u"Coeff 4.0"_s}));
        page->tabs()->setCurrentIndex(1);
        // Two ways to belong here: Ann through the primary department in her employment row, Bob
        // because he is the teacher of the Maths offering in 5A.
        QTRY_COMPARE(labels(page, u"departmentRowTitle"_s), (QStringList {u"Ann Abena"_s, u"Bob Biya"_s}));
        // One line for two teachers: Bob has no employment row, hence no staff code. For the same
        // reason the Primary chip appears once, for Ann.
        QCOMPARE(labels(page, u"departmentRowLine"_s), QStringList {u"Code LYB-STF-001"_s});
        QCOMPARE(labels(page, u"departmentPrimaryChip"_s), QStringList {u"Primary"_s});
        QCOMPARE(labels(page, u"departmentTeachesHere"_s), QStringList {u"Teaches here"_s});
        page->tabs()->setCurrentIndex(2);
        // Newest first: Fractions is from 2 January and Cells from 1 January. Colours is the
        // latest of the three but belongs to an Arts subject, so it is left out.
        QTRY_COMPARE(labels(page, u"departmentNoteTitle"_s), (QStringList {u"Fractions"_s, u"Cells"_s}));
        QCOMPARE(labels(page, u"noteStatusChip"_s), (QStringList {u"Submitted"_s, u"Validated"_s}));
        // The line is made of subject, class and author, and missing parts are dropped with their
        // separators. Cells has neither class nor author, which leaves \"Biology\".
        QCOMPARE(
            labels(page, u"departmentNoteLine"_s), (QStringList {u"Maths  ·  5A  ·  by Bob Biya"_s, u"Biology"_s}));
        QUILLORA_VERIFY_LEGIBLE(page, u"department notes"_s);
        // Bob heads nothing here and leads nothing: no review.
        QVERIFY(!page->findChild<QPushButton*>(u"noteValidate"_s));
        QCOMPARE(QStringList({page->tabs()->tabText(0), page->tabs()->tabText(1), page->tabs()->tabText(2)}),
            (QStringList {u"Subjects"_s, u"Teachers"_s, u"Lesson notes"_s}));
    }

    // The expected value is the status and validated_by joined by a slash. A rejection leaves
    // validated_by empty, written as 'none'.
    void theHeadReviewsTheNotes_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("stored");
        QTest::newRow("validate") << u"noteValidate"_s << u"validated/P-ann"_s;
        QTest::newRow("reject") << u"noteReject"_s << u"rejected/none"_s;
    }
    void theHeadReviewsTheNotes()
    {
        QFETCH(QString, button);
        QFETCH(QString, stored);
        auto* page
            = openDetail({u"teacher"_s, u"hod"_s}, u"P-ann"_s, u"dsci"_s, u"Sciences"_s, u"P-ann"_s, u"Ann Abena"_s);
        page->tabs()->setCurrentIndex(2);
        // Only the note not yet validated offers the review.
        QTRY_COMPARE(page->findChildren<QPushButton*>(button).size(), 1);
        QTest::mouseClick(page->findChild<QPushButton*>(button), Qt::LeftButton);
        QTRY_COMPARE(
            value(u"SELECT status || '/' || ifnull(validated_by, 'none') FROM lesson_note WHERE id = 'n1'"_s), stored);
        // The time is stored for a rejection too, in the form 2026-01-02 08:30:00, with a space
        // and no fraction of a second.
        QVERIFY(QDateTime::fromString(
            value(u"SELECT validated_at FROM lesson_note WHERE id = 'n1'"_s), u"yyyy-MM-dd HH:mm:ss"_s)
                    .isValid());
        // Fractions is the newest note, so its chip is the first. The open page must show the new
        // status without being opened again.
        QTRY_COMPARE(
            labels(page, u"noteStatusChip"_s).value(0), button == u"noteValidate"_s ? u"Validated"_s : u"Rejected"_s);
    }

    void anotherDepartmentsHeadDoesNotReview()
    {
        // Ann heads Sciences, not Arts, whose odd status reads as a draft.
        auto* page
            = openDetail({u"teacher"_s, u"hod"_s}, u"P-ann"_s, u"darts"_s, u"Arts"_s, std::nullopt, std::nullopt);
        // The page says this in fuller words than the card in the list, which reads \"No head
        // assigned\".
        QCOMPARE(page->findChild<QLabel*>(u"departmentHead"_s)->text(), u"No head of department assigned"_s);
        page->tabs()->setCurrentIndex(2);
        QTRY_COMPARE(labels(page, u"noteStatusChip"_s), QStringList {u"Draft"_s});
        // Checked after the status chip has appeared, so the missing button is not merely a note
        // still loading.
        QVERIFY(!page->findChild<QPushButton*>(u"noteValidate"_s));
        // A vice-principal reviews any department's notes.
        auto* lead = openDetail({u"vice_principal"_s}, u"P-vic"_s, u"darts"_s, u"Arts"_s, std::nullopt, std::nullopt);
        // openDetail has replaced the window, so `page` from above no longer exists and must not
        // be used from here on.
        lead->tabs()->setCurrentIndex(2);
        QTRY_COMPARE(lead->findChildren<QPushButton*>(u"noteValidate"_s).size(), 1);
        QCOMPARE(lead->findChildren<QPushButton*>(u"noteReject"_s).size(), 1);
    }

    // The list, and each tab of a department's page, wide and narrow, in both languages and both themes.
    void screenshots_data()
    {
        // The number is the tab to open, and -1 stands for the list, which has no tabs.
        testing::addPageScreenshotRows(
            {{u"list"_s, -1}, {u"detail-subjects"_s, 0}, {u"detail-teachers"_s, 1}, {u"detail-notes"_s, 2}});
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        QFETCH(int, view);
        // Set before the page is built and kept until the row ends, so the texts are made in the
        // language asked for.
        const Language language(french);
        const testing::RowTheme theme;
        if (view >= 0) {
            auto* page
                = openDetail({u"principal"_s}, u"P-me"_s, u"dsci"_s, u"Sciences"_s, u"P-ann"_s, u"Ann Abena"_s, width);
            page->tabs()->setCurrentIndex(view);
            // Names a label that the chosen tab fills, by tab index. Sciences has two subjects,
            // two teachers and two notes, so waiting for 2 fits each tab and keeps a half-loaded
            // page out of the picture.
            const QString filled = QList<QString> {
                u"departmentSubjectCoefficient"_s, u"departmentRowTitle"_s, u"departmentNoteTitle"_s}[view];
            QTRY_COMPARE(labels(page, filled).size(), 2);
            QCOMPARE(page->tabs()->tabText(2), french ? u"Cahiers de textes"_s : u"Lesson notes"_s);
        } else {
            show({u"principal"_s}, width);
            QTRY_COMPARE(labels(m_page, u"departmentCardName"_s).size(), 2);
            QCOMPARE(
                labels(m_page, u"departmentCardHead"_s).value(1), french ? u"Chef : Ann Abena"_s : u"HOD: Ann Abena"_s);
        }
        quillora::testing::settle();
        const QImage image = testing::grabWidget(m_window.get());
        // A blank or unpainted window would have very few colours, so this catches a picture that
        // shows nothing.
        QVERIFY(testing::distinctColours(image) > 8);
        QVERIFY(
            !testing::keepScreenshot(image, u"departments"_s, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), view >= 0 ? u"department page"_s : u"departments"_s);
    }

private:
    // Opens the list signed in with the given roles. Tests call it at most once each; openDetail
    // is the one that clears an earlier window first.
    void show(QStringList roles, int width)
    {
        m_scope = scopeFor(std::move(roles));
        m_window = std::make_unique<QWidget>();
        // Attached before the page is made, so that the page can find its providers through the
        // window it sits in.
        m_scope->attach(m_window.get());
        m_window->resize(width, 860);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The callback takes the place of the app's navigation and takes ownership of each page
        // opened, for the test to inspect.
        m_page = new departments::DepartmentsPage(
            [this](std::unique_ptr<QWidget> page) { m_pushed.push_back(std::move(page)); }, m_window.get());
        layout->addWidget(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Opens one department's page directly, without going through the list. The head's id and name
    // are handed over by the caller, so they must agree with the seeded rows; nullopt means no
    // head.
    departments::DepartmentDetailPage* openDetail(QStringList roles, QString personId, QString departmentId,
        QString name, std::optional<QString> headId, std::optional<QString> headName, int width = 1280)
    {
        // The old window goes before m_scope is replaced, since it is still attached to the old
        // scope. This is what allows two calls in one test.
        m_pushed.clear();
        m_window.reset();
        m_scope = scopeFor(std::move(roles), std::move(personId));
        m_window = std::make_unique<QWidget>();
        m_scope->attach(m_window.get());
        m_window->resize(width, 860);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page
            = new departments::DepartmentDetailPage({u"S"_s, departmentId, name, headId, headName}, m_window.get());
        layout->addWidget(page);
        m_window->show();
        // QVERIFY contains a bare return, which does not compile in a function that returns a
        // pointer, hence the lambda. After a failure the page is still returned.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(m_window.get())); }();
        // The window owns the page: the pointer holds until the next openDetail or cleanup.
        return page;
    }

    // Triggers the action without popping the menu up, so no open menu takes over the event loop.
    // The index follows the cards' order by name: 1 is Sciences.
    void triggerMenu(int index, const QString& name)
    {
        auto* button = m_page->findChildren<QToolButton*>(u"departmentMenu"_s).at(index);
        QAction* action = button->menu()->findChild<QAction*>(name);
        QVERIFY2(action, qPrintable(name));
        action->trigger();
    }

    // Declared in the order they depend on each other. Members are destroyed in reverse, so the
    // widgets would still go before the scope and the database if cleanup had not run.
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    // Not owned: the window deletes it. It stays null in tests that use openDetail.
    departments::DepartmentsPage* m_page = nullptr;
    std::vector<std::unique_ptr<QWidget>> m_pushed;
};

// The .moc file is included after the class because a Q_OBJECT class declared in a .cpp file needs
// its generated code in the same file.
QTEST_MAIN(TestDepartments)
#include "test_departments.moc"
