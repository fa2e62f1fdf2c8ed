// The staff import: the checks in their order, the roles the importing user may give, subjects and salaries as
// written; and the page driven in a window over a local database: a file read into the preview, a failing
// subject write after the person was written, and a second Import that writes that person's subjects only.
#include "core/async/run_task.h"
#include "core/platform/engine_access.h"
#include "core/state/provider_scope.h"
#include "core/theme/fonts.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/chip.h"
#include "core/widgets/import_page_frame.h"
#include "data/spreadsheet/csv_reader.h"
#include "features/auth/presentation/current_person.h"
#include "features/staff/domain/staff_import.h"
#include "features/staff/presentation/staff_import_page.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "support/event_loop.h"
#include "support/fake_file_selector.h"
#include "support/legibility/legibility.h"
#include "support/legibility/shown_text_list.h"
#include "support/local_database_fixture.h"
#include "support/screenshots/screenshot.h"
#include "support/table_rows.h"

using namespace Qt::StringLiterals;
using namespace quillora;
using staff::StaffImportProblem;

// Registers the enum with Qt's meta-type system, through which the table of checks stores its
// problem column and QFETCH reads it back. The macro specialises a Qt template, so it stands at
// global scope, ahead of the first table that uses the type.
Q_DECLARE_METATYPE(StaffImportProblem)

namespace {

// Eight headings, matched by position with the eight cells that the row helper in checks_data
// builds. Moving a heading here without moving the cell there would have a role read as some other
// column.
const QStringList kHeader {
    u"Full name"_s, u"Role"_s, u"Job title"_s, u"Phone"_s, u"Email"_s, u"Salary"_s, u"Department"_s, u"Subjects"_s};

// What a row is judged against: names with their ids, and the roles that may be given. The names
// are lower case while the cells vary, so "SCIENCE" has to find d-sci and "Further Maths" s-fm. By
// default every importable role is allowed, which leaves a row to fail for its other cells.
staff::StaffImportContext context(QStringList allowed = staff::importableStaffRoles())
{
    return {{{u"science"_s, u"d-sci"_s}}, {{u"physics"_s, u"s-phy"_s}, {u"further maths"_s, u"s-fm"_s}},
        std::move(allowed)};
}

} // namespace

// Calls the parsing functions directly in the first tests and drives the real page in the later
// ones. The page tests share m_files, which stands in for the file dialog: a test sets its path
// first and then clicks the file button, so a path left over from an earlier test would be read
// instead.
class TestStaffImport : public QObject {
    Q_OBJECT

    testing::FakeFileSelector m_files;

    // The page of a user holding `roles` in a shown window of its own, as the program opens it.
    struct PageOf {
        // The scope is attached to the window before the page is built as its child, so the page
        // can find the overridden roles from the start. A window that is not exposed only logs a
        // warning here; the test goes on and its own waits decide.
        explicit PageOf(const QStringList& roles)
            : scope({auth::activeRolesProvider.overrideWithValue(roles)})
        {
            scope.attach(&window);
            window.resize(1000, 900);
            auto* layout = new QVBoxLayout(&window);
            page = new staff::StaffImportPage(u"S"_s, &window);
            layout->addWidget(page);
            window.show();
            if (!QTest::qWaitForWindowExposed(&window))
                qWarning("the import page's window is not exposed");
        }
        // Declared before the window because members are destroyed in reverse order: the window
        // and its page go first, while the scope they are attached to still exists.
        state::ProviderScope scope;
        QWidget window;
        staff::StaffImportPage* page = nullptr;
    };

    // The page of a principal in a window of its own, `width` wide, with a file of a ready row and a refused
    // one read into its preview.
    struct Opened {
        // Held by pointer, so the addresses stay the same when the struct is returned and `page`
        // remains valid. The window owns the page, and the scope is declared first so that it
        // outlives both. A null `page` tells the caller that opening failed.
        std::unique_ptr<state::ProviderScope> scope;
        std::unique_ptr<QWidget> window;
        staff::StaffImportPage* page = nullptr;
    };
    // Returns an empty Opened on failure, since the QVERIFY macros return nothing and cannot be
    // used in a function with a result; callers check `page` instead. A second call with the same
    // directory writes the same file again, so two pages can be opened on equal data.
    Opened openWithAFile(const QTemporaryDir& dir, int width)
    {
        QFile file(dir.filePath(u"staff.csv"_s));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // The accountant is ready: that role needs no subject, and a principal may set the 120000.
        // The teacher has an empty Subjects cell and is refused, so the preview shows both kinds
        // of status.
        file.write("Full name,Role,Job title,Phone,Email,Salary,Department,Subjects\n"
                   "Grace Mbah,accountant,Bursar,+237600000000,,120000,,\n"
                   "Paul Etoa,teacher,,,,,,\n");
        // Closing flushes the buffered text to disk; without it the page could read a file that is
        // still empty.
        file.close();
        m_files.path = file.fileName();
        Opened opened;
        opened.scope = std::make_unique<state::ProviderScope>(
            std::vector<state::Override> {auth::activeRolesProvider.overrideWithValue(QStringList {u"principal"_s})});
        opened.window = std::make_unique<QWidget>();
        opened.scope->attach(opened.window.get());
        opened.window->resize(width, 900);
        auto* layout = new QVBoxLayout(opened.window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        opened.page = new staff::StaffImportPage(u"S"_s, opened.window.get());
        layout->addWidget(opened.page);
        opened.window->show();
        // The file may be chosen only once the references are loaded, because rows are checked
        // against the school's departments and subjects. The second wait is skipped when the
        // window was not exposed.
        if (!QTest::qWaitForWindowExposed(opened.window.get())
            || !QTest::qWaitFor([&] { return opened.page->referencesLoaded(); }))
            return {};
        QTest::mouseClick(opened.page->findChild<widgets::ImportPageFrame*>()->fileButton(), Qt::LeftButton);
        // Two rows, not three: the heading line is not counted.
        if (!QTest::qWaitFor([&] { return opened.page->rows().size() == 2; }))
            return {};
        testing::settle();
        return opened;
    }

private Q_SLOTS:
    // Runs once, before the tests. Text can only be measured for legibility with the program's own
    // fonts and theme in place. The messenger is given the address of a member, so it stays usable
    // for as long as the test object lives.
    void initTestCase()
    {
        theme::loadFonts(QStringLiteral(QUILLORA_TEST_ASSETS));
        theme::applyTheme(theme::ThemeMode::light);
        platform::setMessengerForTesting(&m_files);
    }

    // One row of the table for each outcome of the checks. The allowed list is a column of its own
    // because the same role can pass for one user and be refused for another; an empty list allows
    // no role at all, it does not mean "no limit".
    void checks_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<StaffImportProblem>("problem");
        const QStringList all = staff::importableStaffRoles();
        // Job title, phone, email and salary stay empty, so no row of this table can be refused
        // for its salary. The four given cells go to positions 0, 1, 6 and 7 of the heading.
        const auto row = [](const char* name, const char* role, const char* department, const char* subjects) {
            return QStringList {QString::fromUtf8(name), QString::fromUtf8(role), {}, {}, {}, {},
                QString::fromUtf8(department), QString::fromUtf8(subjects)};
        };
        // The first failing check wins: a one-letter name with an unknown role is a missing name.
        QTest::newRow("one letter") << row("A", "wizard", "", "") << all << StaffImportProblem::missingName;
        // The department is unknown as well, yet the role is what gets reported: the role is
        // checked before the department.
        QTest::newRow("unknown role") << row("Ann Abena", "head teacher", "Nowhere", "") << all
                                      << StaffImportProblem::unknownRole;
        // Refused as unknown and not as "not allowed", even with the full list passed: a principal
        // is not among the roles an import can give.
        QTest::newRow("principal") << row("Ann Abena", "principal", "", "") << all << StaffImportProblem::unknownRole;
        // The file must hold the code class_master, with its underscore. Physics is filled in so
        // that a missing subject cannot be the cause of the refusal.
        QTest::newRow("blank for underscore")
            << row("Ann Abena", "class master", "", "Physics") << all << StaffImportProblem::unknownRole;
        QTest::newRow("unknown department")
            << row("Ann Abena", "Teacher", "Arts", "") << all << StaffImportProblem::unknownDepartment;
        // An empty role cell passes the role check and then needs a subject, as a teacher does.
        // The department in capitals is found, otherwise the row would stop at unknownDepartment.
        QTest::newRow("teacher without subject")
            << row("Ann Abena", "", "SCIENCE", "") << all << StaffImportProblem::subjectRequired;
        // One unknown piece refuses the whole row; the known Physics beside it is not imported
        // alone.
        QTest::newRow("unknown subject") << row("Ann Abena", "hod", "", "Physics; Latin") << all
                                         << StaffImportProblem::unknownSubject;
        // Both pieces name the same subject once case is ignored. A repeat is reported with the
        // same problem as a subject that does not exist.
        QTest::newRow("a subject twice") << row("Ann Abena", "teacher", "", "physics;Physics") << all
                                         << StaffImportProblem::unknownSubject;
        // The piece between the two semicolons is skipped and the blank before "Further Maths"
        // trimmed, which leaves two known subjects.
        QTest::newRow("two subjects, an empty piece")
            << row("Ann Abena", "teacher", "Science", "Physics;; Further Maths") << all << StaffImportProblem::none;
        QTest::newRow("accountant without subjects")
            << row("Ann Abena", "accountant", "", "") << all << StaffImportProblem::none;
        // The roles a school IT officer or a vice-principal may not give.
        QTest::newRow("IT officer imports a vice-principal")
            << row("Ann Abena", "vice_principal", "", "") << QStringList() << StaffImportProblem::roleNotAllowed;
        QTest::newRow("vice-principal imports an accountant") << row("Ann Abena", "accountant", "",
            "") << QStringList {u"teacher"_s, u"school_it"_s} << StaffImportProblem::roleNotAllowed;
        // The empty role counts as teacher here too, and that role is in the allowed list, so the
        // row is ready.
        QTest::newRow("vice-principal imports a teacher")
            << row("Ann Abena", "", "", "Physics") << QStringList {u"teacher"_s, u"school_it"_s}
            << StaffImportProblem::none;
    }
    // Puts the heading and one row of cells through the reader. A refused row is still returned,
    // with its problem on it, so the size is 1 for every case and the preview has something to
    // show.
    void checks()
    {
        QFETCH(QStringList, cells);
        QFETCH(QStringList, allowed);
        QFETCH(StaffImportProblem, problem);
        const staff::StaffImportRead read = staff::readStaffImport({kHeader, cells}, context(allowed));
        QCOMPARE(read.rows.size(), 1);
        QCOMPARE(read.rows.front().problem, problem);
    }

    void valuesAndHeaders()
    {
        QCOMPARE(staff::staffImportSalary(u"120000"_s), std::optional(120000.0));
        QCOMPARE(staff::staffImportSalary(u"12.5"_s), std::optional(12.5));
        // "inf" and "nan" need a refusal of their own because Qt's number parsing accepts both
        // words. An empty cell gives nullopt too, so this result alone does not tell "no salary"
        // from "unreadable salary".
        for (const QString& bad : {u"120 000 FCFA"_s, QString(), u"inf"_s, u"nan"_s})
            QCOMPARE(staff::staffImportSalary(bad), std::nullopt);
        // Pieces are trimmed and lower-cased and empty ones dropped, but the repeated physics
        // stays: dropping it here would hide the repeat from the check that refuses it.
        QCOMPARE(staff::splitStaffSubjects(u" Physics;;further MATHS ; physics"_s),
            (QStringList {u"physics"_s, u"further maths"_s, u"physics"_s}));
        // French labels, Title for the job title, the leftmost of Name and Full name.
        const staff::StaffImportRead french = staff::readStaffImport(
            {{u"Nom complet"_s, u"Rôle"_s, u"Intitulé du poste"_s, u"Matières"_s, u"Département"_s},
                {u"Ann Abena"_s, u"teacher"_s, u"Senior"_s, u"Physics"_s, u"Science"_s}},
            context());
        QCOMPARE(french.rows.front().jobTitle, u"Senior"_s);
        // No problem means that the role, subject and department headings were recognised as well:
        // a teacher whose "Matières" column was missed would be refused for want of a subject.
        QCOMPARE(french.rows.front().problem, StaffImportProblem::none);
        // There is no role column, so the row is taken as a teacher and depends on "Matieres"
        // being recognised without its accent.
        const staff::StaffImportRead english
            = staff::readStaffImport({{u"Name"_s, u"Title"_s, u"Full name"_s, u"Matieres"_s},
                                         {u"Left"_s, u"Bursar"_s, u"Right"_s, u"physics"_s}},
                context());
        QCOMPARE(english.rows.front().name, u"Left"_s);
        QCOMPARE(english.rows.front().jobTitle, u"Bursar"_s);
        QCOMPARE(english.rows.front().problem, StaffImportProblem::none);
        // Without a heading for the name the whole file is refused through the outcome, not row by
        // row.
        QCOMPARE(staff::readStaffImport({{u"Who"_s}, {u"Ann"_s}}, context()).outcome,
            staff::StaffImportRead::Outcome::noNameColumn);
        // The template offered to users has to pass its own import. It goes through the CSV reader
        // like a chosen file, so a change to the headings or the checks that the template does not
        // follow fails here.
        const staff::StaffImportRead filled
            = staff::readStaffImport(spreadsheet::parseCsv(QString::fromUtf8(staff::staffImportTemplate())), context());
        QCOMPARE(filled.rows.size(), 1);
        QCOMPARE(filled.rows.front().problem, StaffImportProblem::none);
        QCOMPARE(filled.rows.front().salary, u"120000"_s);
    }

    // The rows written one by one; a failing subject write leaves the person, and a second Import writes only
    // that person's subjects; a salary that is not a number is left out.
    void pageImportsAndResumes()
    {
        // Declared first, so it is closed last, after the page that reads and writes it.
        testing::LocalDatabaseFixture database;
        database.execute(u"INSERT INTO department (id, school_id, name) VALUES ('d-sci', 'S', 'Science')"_s);
        // Latin belongs to school T while the page is opened for S, so it must not count as a
        // known subject.
        database.execute(u"INSERT INTO subject (id, school_id, name, department_id) VALUES "
                         "('s-phy', 'S', 'Physics', 'd-sci'), ('s-fm', 'S', 'Further Maths', 'd-sci'), "
                         "('s-lat', 'T', 'Latin', NULL)"_s);
        QTemporaryDir dir;
        QFile file(dir.filePath(u"staff.csv"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Full name,Role,Job title,Phone,Email,Salary,Department,Subjects\n"
                   "Grace Mbah,teacher,Senior teacher,+237600000000,,120000,science,Physics; Further Maths\n"
                   "Paul Etoa,accountant,,,,a lot,,\n"
                   "Vera Ndi,vice_principal,,,,,,\n"
                   "Lea Fon,teacher,,,,,,Latin\n");
        file.close();
        m_files.path = file.fileName();

        const PageOf opened({u"vice_principal"_s, u"teacher"_s});
        staff::StaffImportPage* page = opened.page;
        QTRY_VERIFY(page->referencesLoaded());
        auto* frame = page->findChild<widgets::ImportPageFrame*>();
        QTest::mouseClick(frame->fileButton(), Qt::LeftButton);
        QTRY_COMPARE(page->rows().size(), 4);
        // A vice-principal may not give the accountant's or a vice-principal's role; Latin is another school's.
        QCOMPARE(frame->findChild<QLabel*>(u"importSummary"_s)->text(), u"1 ready · 3 with problems"_s);
        QCOMPARE(page->rows().at(1).problem, StaffImportProblem::roleNotAllowed);
        QCOMPARE(page->rows().at(2).problem, StaffImportProblem::roleNotAllowed);
        QCOMPARE(page->rows().at(3).problem, StaffImportProblem::subjectRequired);

        // SQLite aborts each insert into teacher_subject while the trigger exists. The person,
        // role and employment go into other tables and are not stopped, which leaves the
        // half-written state the second Import has to finish.
        database.execute(u"CREATE TRIGGER refuse BEFORE INSERT ON teacher_subject "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
        QTest::mouseClick(frame->importButton(), Qt::LeftButton);
        QTRY_VERIFY(!page->isBusy());
        // The count is 0 although the person is stored: a row counts as imported only after its
        // subjects are written too.
        QVERIFY2(page->message()->startsWith(u"Imported 0, then failed: "_s), qPrintable(*page->message()));
        QCOMPARE(database.value(u"SELECT COUNT(*) FROM person"_s), u"1"_s);

        database.execute(u"DROP TRIGGER refuse"_s);
        // The same preview is imported again without choosing the file anew, so the page must
        // remember which person it already wrote. Writing that person afresh would make the count
        // below 2.
        QTest::mouseClick(frame->importButton(), Qt::LeftButton);
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(*page->message(), u"Imported 1 staff member. Give them logins individually from the Staff list."_s);
        QCOMPARE(database.value(u"SELECT COUNT(*) FROM person"_s), u"1"_s);
        // In SQLite joining text with NULL gives NULL, so one missing value would empty the whole
        // result and fail the comparison. The cell "science" must have become the id d-sci.
        QCOMPARE(database.value(u"SELECT p.full_name || '|' || r.role || '|' || e.job_title || '|' || "
                                "e.base_salary || '|' || e.primary_department_id || '|' || e.school_id FROM person "
                                "p JOIN role_assignment r ON r.person_id = p.id JOIN staff_employment e ON "
                                "e.person_id = p.id"_s),
            u"Grace Mbah|teacher|Senior teacher|120000.0|d-sci|S"_s);
        // The inner query sorts the ids so that group_concat joins them in a known order.
        QCOMPARE(database.value(u"SELECT group_concat(subject_id, ',') FROM (SELECT subject_id FROM teacher_subject "
                                "ORDER BY subject_id)"_s),
            u"s-fm,s-phy"_s);
    }

    // An IT officer sets no pay: the how-to card lists only the roles they may give and no Salary column, a row with
    // a salary is refused on its row with who may set pay, and every row the page says it imported is written
    // whole.
    void anItOfficerImportsNoPay()
    {
        testing::LocalDatabaseFixture database;
        database.execute(u"INSERT INTO subject (id, school_id, name) VALUES ('s-phy', 'S', 'Physics')"_s);
        QTemporaryDir dir;
        QFile file(dir.filePath(u"staff.csv"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Four columns are enough; the headings left out are not required. The two rows differ in
        // role and in salary, and only the salary may refuse one of them.
        file.write("Full name,Role,Salary,Subjects\n"
                   "Grace Mbah,teacher,120000,Physics\n"
                   "Paul Etoa,class_master,,Physics\n");
        file.close();
        m_files.path = file.fileName();
        const PageOf opened({u"school_it"_s});
        staff::StaffImportPage* page = opened.page;
        QTRY_VERIFY(page->referencesLoaded());
        auto* frame = page->findChild<widgets::ImportPageFrame*>();
        QStringList shown;
        for (const QLabel* label : frame->findChild<QWidget*>(u"importHowTo"_s)->findChildren<QLabel*>())
            shown << label->text();
        // The card lists the codes, since those are what the file must contain, while the preview
        // further down shows names.
        QVERIFY2(shown.join(u'\n').contains(u"Role must be one of: teacher, class_master."_s),
            qPrintable(shown.join(u'\n')));
        QStringList chips;
        for (const widgets::Chip* chip : frame->findChildren<widgets::Chip*>(u"importHeaderChip"_s))
            chips << chip->label();
        // Finding Role proves that the chips were collected; without it, the missing Salary could
        // simply come from an empty list.
        QVERIFY(chips.contains(u"Role"_s));
        QVERIFY(!chips.contains(u"Salary"_s));

        QTest::mouseClick(frame->fileButton(), Qt::LeftButton);
        QTRY_COMPARE(page->rows().size(), 2);
        // 120000 is a readable number, so the refusal comes from the user's roles and not from the
        // cell's text.
        QCOMPARE(page->rows().at(0).problem, StaffImportProblem::salaryNotAllowed);
        QCOMPARE(page->rows().at(1).problem, StaffImportProblem::none);
        const QString refusal = u"Only these roles may set pay: Principal, Proprietor, Vice-principal, Accountant. "
                                "Empty the Salary cell, or ask one of them."_s;
        QTRY_VERIFY2(testing::tableTexts(page).contains(refusal), qPrintable(testing::tableTexts(page).join(u'|')));
        QCOMPARE(frame->findChild<QLabel*>(u"importSummary"_s)->text(), u"1 ready · 1 with problems"_s);
        // Roles by their names.
        const QStringList cells = testing::tableTexts(page);
        QVERIFY2(cells.contains(u"Class master"_s) && !cells.contains(u"class_master"_s), qPrintable(cells.join(u'|')));

        QTest::mouseClick(frame->importButton(), Qt::LeftButton);
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(*page->message(), u"Imported 1 staff member. Give them logins individually from the Staff list."_s);
        // An absent salary is NULL and would turn the joined text into NULL, so coalesce writes
        // 'none' in its place.
        QCOMPARE(database.value(u"SELECT group_concat(p.full_name || '|' || r.role || '|' || "
                                "coalesce(e.base_salary, 'none'), ',') FROM person p JOIN role_assignment r ON "
                                "r.person_id = p.id JOIN staff_employment e ON e.person_id = p.id"_s),
            u"Paul Etoa|class_master|none"_s);
        // Counted apart from the joined query, which would leave out a person written without a
        // role or an employment.
        QCOMPARE(database.value(u"SELECT COUNT(*) FROM person"_s), u"1"_s);
    }

    // The page with its preview legible at both widths, in both languages and both themes.
    void theFilledPageIsLegible_data() { testing::addPageScreenshotRows(); }
    void theFilledPageIsLegible()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // The theme and the language are set before the page is built and stay in force until the
        // test function ends.
        const testing::RowTheme theme;
        const testing::ShownLanguage shown(french);
        const testing::LocalDatabaseFixture database;
        const QTemporaryDir dir;
        const Opened opened = openWithAFile(dir, width);
        QVERIFY(opened.page);
        testing::keepScreenshot(testing::grabWidget(opened.window.get()), u"staff"_s,
            u"import-"_s + QString::fromLatin1(QTest::currentDataTag()));
        QUILLORA_VERIFY_LEGIBLE(opened.window.get(), u"staff import"_s);
    }

    // The page read in the other language, then switched to the row's, shows what the page read in the row's
    // language shows, its preview's statuses included, and stays legible.
    void theFilledPageFollowsALanguageSwitch_data() { testing::addPageScreenshotRows(); }
    void theFilledPageFollowsALanguageSwitch()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const testing::RowTheme theme;
        const testing::LocalDatabaseFixture database;
        const QTemporaryDir dir;
        // The order is the test: with a French row the first page is built in English, then
        // `after` switches to French while that page is open, and only then is the second page
        // built for comparison.
        const testing::ShownLanguage before(!french);
        const Opened switched = openWithAFile(dir, width);
        QVERIFY(switched.page);
        const testing::ShownLanguage after(french);
        const Opened built = openWithAFile(dir, width);
        QVERIFY(built.page);
        QUILLORA_VERIFY_SAME_TEXTS(switched.window.get(), built.window.get(), u"staff import"_s);
        // Checked again after the switch because the other language's texts differ in length and
        // may no longer fit the layout.
        QUILLORA_VERIFY_LEGIBLE(switched.window.get(), u"staff import after a language switch"_s);
    }

    // A salary that cannot be read is refused on its row, with what to write: nothing is written without it.
    void salaryThatIsNoNumber()
    {
        testing::LocalDatabaseFixture database;
        QTemporaryDir dir;
        QFile file(dir.filePath(u"staff.csv"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Semicolons separate the cells here and "Pay" heads the salary column, so the reader must
        // accept both for the row to reach the salary check.
        file.write("Name;Role;Pay\nPaul Etoa;Accountant;a lot\n");
        file.close();
        m_files.path = file.fileName();
        // Declared before the window, so that the window and its page are destroyed while the
        // scope still exists.
        state::ProviderScope scope({auth::activeRolesProvider.overrideWithValue(QStringList {u"principal"_s})});
        QWidget window;
        scope.attach(&window);
        auto* layout = new QVBoxLayout(&window);
        auto* page = new staff::StaffImportPage(u"S"_s, &window);
        layout->addWidget(page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(page->referencesLoaded());
        auto* frame = page->findChild<widgets::ImportPageFrame*>();
        QTest::mouseClick(frame->fileButton(), Qt::LeftButton);
        QTRY_COMPARE(page->rows().size(), 1);
        QCOMPARE(page->rows().front().problem, staff::StaffImportProblem::unreadableSalary);
        // The only row is refused, so nothing can be imported; the button may be hidden or
        // disabled, and either is accepted.
        QVERIFY(!frame->importButton()->isVisible() || !frame->importButton()->isEnabled());
        QCOMPARE(database.value(u"SELECT COUNT(*) FROM staff_employment"_s), u"0"_s);
    }
};

// Supplies a main function that creates the application and runs the test slots. The moc file is
// included below because a class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(TestStaffImport)
#include "test_staff_import.moc"
