// The staff list on screen, over the device's database: who sees which entries, the role filter and search, the
// narrow groups, what a secretary may do, the removed staff and their restoration, the non-teaching staff sheet,
// and the page wide and narrow in both languages.
#include "../students/students_fixture.h"
#include "../widgets/kit_fixture.h"

#include "core/async/run.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/page_header.h"
#include "core/widgets/paginated_table_view.h"
#include "core/widgets/snack_bar.h"
#include "features/home/presentation/section_pages.h"
#include "features/staff/data/staff_repository.h"
#include "features/staff/domain/staff_list.h"
#include "features/staff/presentation/staff_list_page.h"
#include "features/staff/presentation/staff_list_pages.h"
#include "features/staff/presentation/staff_pages.h"
#include "features/staff/presentation/teachers_section.h"
#include "support/event_loop.h"
#include "support/legibility/legibility.h"
#include "support/legibility/shown_text_list.h"
#include "support/screenshots/screenshot.h"
#include "support/table_rows.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::staff;
using namespace students_test;

namespace {

// Eight people on the staff of S, one removed, and one of another school.
const QStringList kSchool {
    u"INSERT INTO school (id, name, school_code, default_language) VALUES ('S', 'Lycée de Bonabéri', 'LYB001', 'en')"_s,
    u"INSERT INTO person (id, full_name, email, school_email) VALUES "
    "('p1', 'Paul Principal', 'paul@mail.cm', 'paul.principal@lyb.example.org'), "
    "('p2', 'Pia Owner', 'pia@mail.cm', NULL), ('p3', 'Victor Vice', 'victor@mail.cm', NULL), "
    "('p4', 'Hana Head', 'hana@mail.cm', 'hana.hod@lyb.example.org'), ('p5', 'Tom Teacher', 'tom@mail.cm', NULL), "
    "('p6', 'Cleo Master', 'cleo@mail.cm', NULL), ('p7', 'Sara Secretary', 'sara@mail.cm', NULL), "
    "('p8', 'Lou Librarian', 'lou@mail.cm', NULL), ('p9', 'Rita Removed', 'rita@mail.cm', NULL), "
    "('p10', 'Otto Other', 'otto@mail.cm', NULL)"_s,
    u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
    "('r1', 'S', 'p1', 'principal', 1), ('r2', 'S', 'p2', 'proprietor', 1), ('r3', 'S', 'p3', 'vice_principal', 1), "
    "('r4', 'S', 'p4', 'hod', 1), ('r5', 'S', 'p4', 'teacher', 1), ('r6', 'S', 'p5', 'teacher', 1), "
    "('r7', 'S', 'p6', 'class_master', 1), ('r8', 'S', 'p7', 'secretary', 1), ('r9', 'S', 'p8', 'librarian', 1), "
    "('r10', 'S', 'p9', 'teacher', 1), ('r11', 'X', 'p10', 'teacher', 1)"_s,
    u"INSERT INTO department (id, school_id, name) VALUES ('d1', 'S', 'Sciences')"_s,
    u"INSERT INTO staff_employment (id, school_id, person_id, staff_code, status, primary_department_id) VALUES "
    "('e1', 'S', 'p1', 'LYB001-STF-001', 'active', NULL), ('e4', 'S', 'p4', 'LYB001-STF-004', 'active', 'd1'), "
    "('e5', 'S', 'p5', 'LYB001-STF-010', 'active', NULL), ('e9', 'S', 'p9', 'LYB001-STF-009', 'active', NULL)"_s,
};

// An entry made in memory, for testing the grouping without a database. The name fills the first
// two fields, and the values these tests do not need stay empty.
StaffMember member(const QString& name, QStringList roles, std::optional<QString> code = std::nullopt)
{
    return {name, name, {}, std::move(roles), std::nullopt, std::move(code), std::nullopt};
}

// Keeps the order of the entries, so comparing the result checks the sorting as well as who is in
// the list.
QStringList names(const QList<StaffMember>& entries)
{
    QStringList out;
    for (const StaffMember& entry : entries)
        out << entry.fullName;
    return out;
}

} // namespace

// Each test gets a freshly filled database. Most then call showPage, which replaces the scope, the
// window and the page together, and read the list through shownEntries or the widgets it shows.
// Registrations of pages are shared by the whole program and outlast a single test.
class TestStaffList : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    // Outlives the window during destruction, as members go in reverse order; the database,
    // declared above, goes last.
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    // Owned by the window, not by this pointer. It is valid from showPage until that window is
    // destroyed, so it must be set again by showPage before a later use.
    StaffPage* m_page = nullptr;
    QStringList m_opened;

private Q_SLOTS:
    void initTestCase()
    {
        kit_test::setUpTheme();
        registerStaffPages();
        // Replaces the detail page with a recorder that notes the person's id and returns an empty
        // widget. A click on a row can then be checked by its id, without building a real record.
        registerStaffDetailPage([this](QString, QString personId, QString) {
            m_opened << personId;
            return std::make_unique<QWidget>();
        });
    }
    // Runs before each test. One person is removed through the repository and not by the seed, so
    // the tables hold what a real removal writes; eight people remain on the staff of S.
    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
        async::runTask(StaffRepository().removeStaff(u"p9"_s, u"S"_s));
        m_opened.clear();
    }
    // Takes things down from the user to the used: the page in the window relies on the scope, and
    // its queries on the database.
    void cleanup()
    {
        m_window.reset();
        m_scope.reset();
        m_database.reset();
    }

    // The narrow groups: the first role in the priority order decides, unknown roles go last as "".
    void groupsFollowTheRolePriority()
    {
        // The second entry lists "teacher" before "hod" and still has to land under "hod": the
        // priority of the roles decides, not their order in the entry.
        const QList<StaffMember> entries {member(u"Tom"_s, {u"teacher"_s}), member(u"Hana"_s, {u"teacher"_s, u"hod"_s}),
            member(u"Lou"_s, {u"librarian"_s}), member(u"Paul"_s, {u"principal"_s}), member(u"Ana"_s, {u"teacher"_s})};
        const QList<StaffGroup> groups = groupByRole(entries);
        QCOMPARE(groups.size(), 4);
        QCOMPARE(groups[0].role, u"principal"_s);
        QCOMPARE(groups[1].role, u"hod"_s);
        QCOMPARE(names(groups[1].members), QStringList {u"Hana"_s});
        QCOMPARE(groups[2].role, u"teacher"_s);
        // The teachers keep the order of the input, and the head of department is not repeated
        // here: an entry belongs to one group only.
        QCOMPARE(names(groups[2].members), (QStringList {u"Tom"_s, u"Ana"_s}));
        // A librarian is on the staff but not in the priority order, so the group's role is empty
        // and it comes last.
        QCOMPARE(groups[3].role, QString());
        // The options come from every role held, not from the groups: "all" first, then the codes
        // in alphabetical order, each once. The librarian has an option here although the groups
        // give that role no name.
        QCOMPARE(staffRoleOptions(entries),
            (QStringList {u"all"_s, u"hod"_s, u"librarian"_s, u"principal"_s, u"teacher"_s}));
    }

    // A vice-principal without a head role sees neither head in the list, the role options or the groups, while
    // the header counts everybody.
    void aVicePrincipalDoesNotSeeTheHeads_data()
    {
        // 1200 shows the table and 420 the groups; the heads must be missing from both layouts.
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1200;
        QTest::newRow("narrow") << 420;
    }
    void aVicePrincipalDoesNotSeeTheHeads()
    {
        QFETCH(int, width);
        QVERIFY(showPage({u"vice_principal"_s}, width));
        // Eight people are counted while six are listed below: the two heads are hidden from the
        // list, not from the number.
        QTRY_COMPARE(labels(m_page, u"pageHeaderSubtitle"_s).value(0), u"8 on staff"_s);
        QTRY_COMPARE(names(m_page->shownEntries()),
            (QStringList {u"Cleo Master"_s, u"Hana Head"_s, u"Lou Librarian"_s, u"Sara Secretary"_s, u"Tom Teacher"_s,
                u"Victor Vice"_s}));
        const QString shown = visibleText();
        QVERIFY(!shown.contains(u"Paul Principal"_s) && !shown.contains(u"Pia Owner"_s));
        if (width < 600) {
            // Group headings can be labels with this object name or section header widgets, so
            // both kinds are collected before looking for a head's role.
            QStringList headers = labels(m_page, u"staffGroupHeader"_s);
            for (const auto* header : m_page->findChildren<widgets::MobileSectionHeader*>())
                headers << header->text();
            QVERIFY2(!headers.join(u'|').contains(u"Principal"_s) && !headers.join(u'|').contains(u"Proprietor"_s),
                qPrintable(headers.join(u'|')));
            // Proves that headings were found at all, so the check above did not pass on an empty
            // list. The count is 1 because the head of department, who also teaches, is grouped
            // once.
            QVERIFY2(headers.join(u'|').contains(u"Head of department  (1)"_s), qPrintable(headers.join(u'|')));
        }
        // The role filter's options: none of the heads' roles.
        m_page->setRoleFilter(u"principal"_s);
        // Filtering by the role directly must not bring a hidden head back.
        QCOMPARE(m_page->shownEntries().size(), 0);
    }

    // "teacher" keeps only holders of "teacher" itself; search finds a code fragment or a school address, ignoring
    // case and blanks.
    void filterAndSearch()
    {
        QVERIFY(showPage({u"principal"_s}, 1200));
        QTRY_COMPARE(m_page->shownEntries().size(), 8);
        m_page->setRoleFilter(u"teacher"_s);
        // The head of department also holds "teacher" and stays; the class master does not hold it
        // and drops out, although that role teaches as well.
        QCOMPARE(names(m_page->shownEntries()), (QStringList {u"Hana Head"_s, u"Tom Teacher"_s}));
        m_page->setRoleFilter(kAllRoles);
        auto* search = m_page->findChild<QLineEdit*>(u"staffSearch"_s);
        QVERIFY(search);
        search->setFocus();
        // Typed key by key into the real field. Trimmed and compared without case, "stf-01" is
        // part of LYB001-STF-010 but not of the codes ending in 001 or 004, so one person is left.
        QTest::keyClicks(search, u"  stf-01 "_s);
        QCOMPARE(names(m_page->shownEntries()), QStringList {u"Tom Teacher"_s});
        search->clear();
        // Only the school address contains this fragment, not the person's private one, so a match
        // proves that the school address is searched too.
        QTest::keyClicks(search, u"HOD@LYB"_s);
        QCOMPARE(names(m_page->shownEntries()), QStringList {u"Hana Head"_s});
        search->clear();
        QTest::keyClicks(search, u"nobody at all"_s);
        // With no match the page shows a notice of its own in place of an empty table.
        QTRY_VERIFY(m_page->findChild<QWidget*>(u"staffNoMatches"_s));
    }

    // Every column of the table sorts but the roles.
    void everyColumnButTheRolesSorts()
    {
        QVERIFY(showPage({u"principal"_s}, 1200));
        // The headings are read only after a row is on screen, when the table has surely been
        // built.
        QTRY_VERIFY(testing::tableRowWith(m_page, u"Tom Teacher"_s));
        QStringList headers;
        QStringList sorting;
        for (const QWidget* header : m_page->findChildren<QWidget*>(u"tableHeaderCell"_s)) {
            const QString text = header->findChild<widgets::OneLineLabel*>(u"tableHeaderText"_s)->text();
            headers << text;
            // A column counts as sortable when its heading carries the sort indicator.
            if (header->findChild<QWidget*>(u"tableSortIndicator"_s))
                sorting << text;
        }
        QCOMPARE(headers, (QStringList {u"Code"_s, u"Name"_s, u"Email"_s, u"Department"_s, u"Roles"_s}));
        QCOMPARE(sorting, (QStringList {u"Code"_s, u"Name"_s, u"Email"_s, u"Department"_s}));
    }

    // A principal opens records by clicking a row and has the add menu with its three ways and the removed staff;
    // a secretary has neither and the rows stay inert.
    void whatEachUserMayDo()
    {
        QVERIFY(showPage({u"principal"_s}, 1200));
        // The button depends on the query for removed staff, so it may appear later than the page
        // itself and has to be waited for.
        QTRY_VERIFY(m_page->findChild<QPushButton*>(u"staffRemovedButton"_s));
        auto* add = m_page->findChild<QPushButton*>(u"staffAddButton"_s);
        QVERIFY(add);
        QStringList entries;
        for (const QAction* action : add->menu()->actions())
            entries << action->text();
        QCOMPARE(entries,
            (QStringList {u"Teaching / office staff (with login)"_s, u"Non-teaching staff (no login)"_s,
                u"Import from Excel / CSV"_s}));
        // The 1 is the person removed in init.
        QCOMPARE(m_page->findChild<QPushButton*>(u"staffRemovedButton"_s)->text(), u"Removed staff (1)"_s);
        auto* table = m_page->findChild<widgets::PaginatedTableView*>(u"staffTable"_s);
        QVERIFY(table);
        QTRY_VERIFY(testing::tableRowWith(m_page, u"Tom Teacher"_s));
        QVERIFY(testing::clickTableRow(m_page, u"Tom Teacher"_s));
        // The id recorded is that of the clicked person, not the row's position in the table.
        QTRY_COMPARE(m_opened, QStringList {u"p5"_s});

        QVERIFY(showPage({u"secretary"_s}, 1200));
        // Waits for the list to be filled before the buttons are looked for; on a page still
        // loading they would be missing for any user.
        QTRY_COMPARE(m_page->shownEntries().size(), 8);
        QVERIFY(!m_page->findChild<QPushButton*>(u"staffAddButton"_s));
        QVERIFY(!m_page->findChild<QPushButton*>(u"staffRemovedButton"_s));
        QTRY_VERIFY(testing::tableRowWith(m_page, u"Tom Teacher"_s));
        // The principal's click above left p5 in the list, which would make the last check fail.
        m_opened.clear();
        QVERIFY(testing::clickTableRow(m_page, u"Tom Teacher"_s));
        // That nothing happens cannot be waited for, so pending events are run first and only then
        // is the list found empty.
        quillora::testing::settle();
        QVERIFY(m_opened.isEmpty());
    }

    // Registration and import give roles: an accountant, who may give none, is offered neither; an IT officer,
    // who may give some, both.
    void theAddMenuOffersOnlyWhatGivesAllowedRoles_data()
    {
        // Support staff can be added without giving a role, so that entry stays for both users;
        // the two others depend on having at least one role to give.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("accountant") << u"accountant"_s << QStringList {u"Non-teaching staff (no login)"_s};
        QTest::newRow("IT officer") << u"school_it"_s
                                    << QStringList {u"Teaching / office staff (with login)"_s,
                                           u"Non-teaching staff (no login)"_s, u"Import from Excel / CSV"_s};
    }
    void theAddMenuOffersOnlyWhatGivesAllowedRoles()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, entries);
        QVERIFY(showPage({role}, 1200));
        QPushButton* add = nullptr;
        // The assignment inside the condition looks for the button again on each try and keeps the
        // pointer of the try that succeeds.
        QTRY_VERIFY((add = m_page->findChild<QPushButton*>(u"staffAddButton"_s)) != nullptr);
        QStringList shown;
        for (const QAction* action : add->menu()->actions())
            shown << action->text();
        QCOMPARE(shown, entries);
    }

    // Restoring the only removed person says so and takes the button away.
    void restoringTheLastRemovedPerson()
    {
        QVERIFY(showPage({u"principal"_s}, 1200));
        QPushButton* removed = nullptr;
        QTRY_VERIFY((removed = m_page->findChild<QPushButton*>(u"staffRemovedButton"_s)) != nullptr);
        QTest::mouseClick(removed, Qt::LeftButton);
        QPushButton* restore = nullptr;
        // Searched from the window and not from the page, because the sheet is not looked for
        // among the page's own children.
        QTRY_VERIFY((restore = m_window->findChild<QPushButton*>(u"removedStaffRestore"_s)) != nullptr);
        QCOMPARE(labels(m_window.get(), u"removedStaffName"_s), QStringList {u"Rita Removed"_s});
        QTest::mouseClick(restore, Qt::LeftButton);
        auto* sheet = m_window->findChild<widgets::AppSheet*>();
        QTRY_COMPARE(widgets::transientMessageIn(sheet), u"Rita Removed is back on the staff."_s);
        // The sheet stays open, its list emptied as the live query follows.
        QTRY_VERIFY(labels(sheet, u"removedStaffName"_s).isEmpty());
        // No one is left to restore, so the button disappears instead of showing a zero.
        QTRY_VERIFY(!m_page->findChild<QPushButton*>(u"staffRemovedButton"_s));
        // Eight plus the restored person: the header follows the change without the page being
        // opened again.
        QTRY_COMPARE(labels(m_page, u"pageHeaderSubtitle"_s).value(0), u"9 on staff"_s);
        sheet->dismiss();
        // Closing may take a moment, so the test waits until the sheet is really gone from the
        // window.
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
    }

    // The non-teaching sheet refuses a one-letter name and a salary that is not a number, and adds the person
    // (not on this list) with an empty salary.
    void addingNonTeachingStaff()
    {
        QVERIFY(showPage({u"principal"_s}, 1200));
        QTRY_VERIFY(m_page->findChild<QPushButton*>(u"staffAddButton"_s));
        // Started without waiting for its end: the task goes on while the sheet is open, and the
        // lines below have to fill in that sheet.
        async::run(m_page->addSupportStaff(), u"test"_s);
        QLineEdit* name = nullptr;
        QTRY_VERIFY((name = editIn(u"supportStaffName"_s)) != nullptr);
        QTest::keyClicks(name, u"A"_s);
        QTest::keyClicks(editIn(u"supportStaffJobTitle"_s), u"Cook"_s);
        QTest::keyClicks(editIn(u"supportStaffSalary"_s), u"a lot"_s);
        auto* add = m_window->findChild<QPushButton*>(u"supportStaffAdd"_s);
        QTest::mouseClick(add, Qt::LeftButton);
        // Both messages come from the same click, so a wrong name does not hide a wrong salary.
        QVERIFY(visibleText().contains(u"Enter a full name"_s));
        QVERIFY(visibleText().contains(u"Enter a valid amount"_s));
        // Added to the "A" already in the field, which makes a name long enough to be accepted.
        QTest::keyClicks(name, u"da Cook"_s);
        editIn(u"supportStaffSalary"_s)->clear();
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
        // An empty salary is stored as NULL, not as 0, so "not stated" stays distinct from "no
        // pay".
        QTRY_COMPARE(m_database->value(u"SELECT count(*) FROM staff_employment WHERE employment_type = 'support' "
                                       "AND job_title = 'Cook' AND base_salary IS NULL"_s),
            u"1"_s);
        // Still eight: support staff are stored as employment but do not appear in this list.
        QCOMPARE(m_page->shownEntries().size(), 8);
    }

    // The section page the home shell shows.
    void theStaffSectionShowsThePage()
    {
        home::clearShellRegistrations();
        registerStaffPages();
        registerStaffDetailPage([](QString, QString, QString) { return std::make_unique<QWidget>(); });
        const home::SectionPageFactory factory = home::sectionPageFactory(home::AppSection::staff);
        QVERIFY(factory);
        // Kept in the member, so it lives on while the page made by the factory is used.
        m_scope = scopeFor({u"principal"_s});
        const std::unique_ptr<QWidget> page = factory({});
        QVERIFY(qobject_cast<StaffPage*>(page.get()));
        QVERIFY(staffRegistrationPageFactory());
    }

    // The Teachers section: the list titled "Teachers" of holders of "teacher" for those who see all staff, the
    // department's teachers page for a head of department.
    void theTeachersSectionFollowsWhoMaySeeAllStaff()
    {
        const home::SectionPageFactory factory = home::sectionPageFactory(home::AppSection::teachers);
        QVERIFY(factory);
        // The secretary may see all staff and gets the list; the head of department gets the
        // department's page.
        for (const QString& role : {u"secretary"_s, u"hod"_s}) {
            // The old window goes before its scope is replaced, for the same reason as in cleanup.
            m_window.reset();
            m_scope = scopeFor({role});
            m_window = shownWindow(*m_scope, 1200, 900);
            auto* column = new QVBoxLayout(m_window.get());
            column->setContentsMargins(0, 0, 0, 0);
            // The factory's page has no parent yet. Ownership is released here and passes to the
            // window when addWidget places the section in its layout.
            auto* section = qobject_cast<TeachersSection*>(factory({}).release());
            QVERIFY(section);
            column->addWidget(section);
            m_window->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
            // The section may choose its page after it is shown, so the choice is waited for
            // before the page is examined.
            QTRY_VERIFY(section->shownPage());
            if (role == u"hod") {
                QCOMPARE(section->shownPage()->objectName(), u"departmentTeachersPage"_s);
                QVERIFY(!m_window->findChild<StaffPage*>());
                continue;
            }
            auto* page = qobject_cast<StaffPage*>(section->shownPage());
            QVERIFY(page);
            QCOMPARE(page->objectName(), u"staff-teachers"_s);
            // The list is already narrowed to holders of "teacher" with no filter set by the test,
            // so the head of department who also teaches is in it.
            QTRY_COMPARE(names(page->shownEntries()), (QStringList {u"Hana Head"_s, u"Tom Teacher"_s}));
            QTRY_VERIFY2(visibleText().contains(u"Teachers"_s), qPrintable(visibleText()));
        }
    }

    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const Language language(french);
        const testing::RowTheme theme;
        QVERIFY(showPage({u"principal"_s}, width));
        QTRY_COMPARE(m_page->shownEntries().size(), 8);
        quillora::testing::settle();
        // Only the wide layout has the table whose role chips are read here; the narrow one shows
        // groups.
        if (width > 600) {
            // Role chips name the role in the language shown; a code the catalogue does not know stays a code.
            QStringList chips;
            for (const widgets::TableRowsView* rows : testing::shownTables(m_page))
                for (const widgets::TableRowsView::ShownCell& cell : rows->shownCells())
                    chips << cell.chips;
            QVERIFY2(
                chips.contains(french ? u"Professeur principal"_s : u"Class master"_s), qPrintable(chips.join(u'|')));
            QVERIFY(chips.contains(u"librarian"_s));
            // Neither the stored code nor the code with its underscore turned into a blank may be
            // shown for a role that has a name.
            QVERIFY(!chips.contains(u"class master"_s) && !chips.contains(u"class_master"_s));
        }
        const QImage image = testing::grabWidget(m_window.get());
        // A blank or unpainted page would have very few colours, so this catches an empty picture
        // before it is kept.
        QVERIFY(testing::distinctColours(image) > 8);
        QVERIFY(!testing::keepScreenshot(image, u"staff"_s, u"list-"_s + QString::fromLatin1(QTest::currentDataTag()))
                     .isEmpty());
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"staff list"_s);
    }

    // The list opened in the other language, then switched to the row's, shows the texts of the list opened in
    // the row's language (its role chips too), and stays legible.
    void theLanguageSwitchMatchesAPageBuiltInIt_data() { testing::addPageScreenshotRows(); }
    void theLanguageSwitchMatchesAPageBuiltInIt()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const testing::RowTheme theme;
        const Language before(!french);
        QVERIFY(showPage({u"principal"_s}, width));
        QTRY_COMPARE(m_page->shownEntries().size(), 8);
        // Moved out of the members so that the next showPage, which resets m_window and replaces
        // m_scope, does not destroy the first page. The scope is taken first and therefore
        // outlives its window.
        const std::unique_ptr<state::ProviderScope> firstScope = std::move(m_scope);
        const std::unique_ptr<QWidget> first = std::move(m_window);
        // Switches the language while the first page is open; the page built next starts in it and
        // serves as the model. For a French row the first page goes from English to French.
        const Language after(french);
        QVERIFY(showPage({u"principal"_s}, width));
        QTRY_COMPARE(m_page->shownEntries().size(), 8);
        quillora::testing::settle();
        QUILLORA_VERIFY_SAME_TEXTS(first.get(), m_window.get(), u"staff list"_s);
        QUILLORA_VERIFY_LEGIBLE(first.get(), u"staff list after a language switch"_s);
    }

private:
    // Opens a new page for a user with these roles, replacing the one before. The old window is
    // destroyed before its scope, and the new scope exists before the window that uses it. The
    // result tells whether the window was exposed, so callers wrap the call in QVERIFY; the list
    // may still be loading and needs its own wait.
    bool showPage(const QStringList& roles, int width)
    {
        m_window.reset();
        m_scope = scopeFor(roles);
        m_window = shownWindow(*m_scope, width, 900);
        auto* column = new QVBoxLayout(m_window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // The page hands over each page it wants to open. The callback gives it to the window as a
        // child, so it is freed with the window and nothing is left to the test.
        m_page = new StaffPage(
            std::nullopt, kAllRoles,
            [this](std::unique_ptr<QWidget> page) { page.release()->setParent(m_window.get()); }, m_window.get());
        column->addWidget(m_page);
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }
    // Collects the text of both label classes the pages use, leaving out labels that are hidden or
    // sit in a hidden parent. The separator keeps two neighbouring texts from reading as one.
    QString visibleText() const
    {
        QStringList out;
        for (const QLabel* label : m_window->findChildren<QLabel*>()) {
            if (label->isVisible())
                out << label->text();
        }
        for (const widgets::OneLineLabel* label : m_window->findChildren<widgets::OneLineLabel*>()) {
            if (label->isVisible())
                out << label->text();
        }
        return out.join(u'|');
    }
    // The object name belongs to the field as a whole, and the line edit sits inside it. Returns
    // null while the field is not there, so the first use after opening a sheet has to wait for a
    // result that is not null.
    QLineEdit* editIn(const QString& field) const
    {
        auto* widget = m_window->findChild<QWidget*>(field);
        return widget ? widget->findChild<QLineEdit*>() : nullptr;
    }
};

// Each test file is a program of its own with this main function, so what is registered here does
// not reach the tests of another file.
QTEST_MAIN(TestStaffList)
#include "test_staff_list.moc"
