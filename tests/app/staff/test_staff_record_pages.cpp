// A staff record in a window, its editor and the staff pay page, driven by clicks and typing: who sees what on a
// record, what a save writes (and what it leaves alone), the subject selector's search, and payments moving
// through their steps for each role.
#include "support/local_database_fixture.h"

#include "core/async/run_task.h"
#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/chip.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/snack_bar.h"
#include "data/local/power_sync_db.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "features/staff/data/staff_payment_repository.h"
#include "features/staff/domain/staff_payment.h"
#include "features/staff/presentation/staff_detail_page.h"
#include "features/staff/presentation/staff_editor_page.h"
#include "features/staff/presentation/staff_payments_page.h"
#include "features/staff/presentation/subject_selector.h"
#include "l10n/catalogues.h"
#include "support/event_loop.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"
#include "support/table_rows.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

// School S. Pat is the principal, Vic the vice-principal, Ann the accountant, Ian the IT officer, all with
// accounts; Tom teaches Maths with a salary of 250.5 and an account; Ned teaches nothing yet, has no account and
// no salary; Sam is support staff on 150000 without a role.
const QStringList kSchool {
    u"INSERT INTO school (id, name) VALUES ('S', 'Lycée')"_s,
    u"INSERT INTO person (id, full_name, auth_user_id, phone) VALUES ('P-pat', 'Pat Principal', 'u-pat', NULL), "
    "('P-vic', 'Vic Vice', 'u-vic', NULL), ('P-ann', 'Ann Accountant', 'u-ann', NULL), ('P-ian', 'Ian Tech', "
    "'u-ian', NULL), ('P-tom', 'Tom Teacher', 'u-tom', '+237 600 00 00 01'), ('P-ned', 'Ned New', NULL, NULL), "
    "('P-sam', 'Sam Support', NULL, NULL)"_s,
    u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
    "('r1', 'S', 'P-pat', 'principal', 1), ('r2', 'S', 'P-vic', 'vice_principal', 1), "
    "('r3', 'S', 'P-ann', 'accountant', 1), ('r4', 'S', 'P-ian', 'school_it', 1), ('r5', 'S', 'P-tom', 'teacher', 1), "
    "('r6', 'S', 'P-ned', 'teacher', 1)"_s,
    u"INSERT INTO staff_employment (id, school_id, person_id, employment_type, status, base_salary, staff_code) "
    "VALUES ('e1', 'S', 'P-tom', 'full_time', 'active', 250.5, 'LYC-STF-001'), "
    "('e2', 'S', 'P-ned', 'full_time', 'active', NULL, NULL), ('e3', 'S', 'P-sam', 'support', 'active', 150000, NULL)"_s,
    u"INSERT INTO subject (id, school_id, name) VALUES ('maths', 'S', 'Maths'), ('phys', 'S', 'Physics')"_s,
    u"INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('ts1', 'S', 'P-tom', 'maths')"_s,
};

// Runs the statements one at a time, each finished before the next starts. Tests call it again
// with extra rows on top of kSchool, so it has to cope with a database that already holds data.
void seed(const QStringList& statements)
{
    for (const QString& statement : statements)
        async::runTask(local::powerSyncDb->execute(statement));
    // ps_crud is PowerSync's upload queue, and the inserts above would be waiting in it. It is
    // emptied last, so that a later count over it finds only what the page under test has written.
    async::runTask(local::powerSyncDb->execute(u"DELETE FROM ps_crud"_s));
}

// Gives the first column of the row as text, which is why counts and flags are compared with
// strings such as "0" and "1". A NULL comes back as an empty string.
QString value(const QString& sql)
{
    return async::runTask(local::powerSyncDb->get(sql)).value(0).toString();
}

// Finds the label at any depth below `root`, which must not be null. An absent label and a blank
// one both give an empty string, so only a comparison with real text proves that the label is
// there.
QString labelText(QWidget* root, const QString& name)
{
    auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

// The values of the info rows of a card, by their object name.
QString rowValue(QWidget* root, const QString& row)
{
    // The value label is searched inside its row because its object name does not say which row it
    // belongs to; from the page, the first match could be another row's value.
    auto* widget = root->findChild<QWidget*>(row);
    return widget ? labelText(widget, u"staffInfoValue"_s) : QString();
}

// The record's action buttons share one object name, so the text tells them apart. The labels
// passed in are English and match only while the English catalogue is set.
QPushButton* manageButton(QWidget* root, const QString& label)
{
    for (auto* button : root->findChildren<QPushButton*>(u"manageRecordButton"_s))
        if (button->text() == label)
            return button;
    return nullptr;
}

} // namespace

// Each test row starts from a newly seeded database. A test then calls openRecord(), openEditor()
// or openPayments(), which build the scope and the window through prepare(), and checks both the
// widgets and the stored rows. Opening reads the database, so extra rows are seeded before it.
class TestStaffRecordPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test. The language is set here because the tests compare whole
    // English sentences; only the legibility test shows another one.
    void initTestCase()
    {
        theme::applyTheme(theme::ThemeMode::light);
        widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(QLocale::English)));
    }
    // Qt Test calls this before every data row, not just every test function, so a write in one
    // row cannot reach the next.
    void init()
    {
        // The fixture comes first because seed() writes through the global powerSyncDb.
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
    }
    void cleanup()
    {
        // Users go before what they use: the window is attached to the scope, and the pages in it
        // read the database through the scope's providers.
        m_window.reset();
        m_scope.reset();
        m_database.reset();
    }

    void moneyReadsInWholeGroupedUnits_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("rounded up and grouped") << 1234567.6 << u"1,234,568"_s;
        QTest::newRow("rounded down") << 75000.4 << u"75,000"_s;
        QTest::newRow("three digits") << 999.0 << u"999"_s;
        // A half is rounded away from zero: -1234.5 gives -1,235 and not -1,234. The sign does not
        // count as a digit when grouping.
        QTest::newRow("negative") << -1234.5 << u"-1,235"_s;
        QTest::newRow("zero") << 0.0 << u"0"_s;
    }
    void moneyReadsInWholeGroupedUnits()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(staff::moneyText(amount), text);
    }

    // Each row pairs a viewer with a record. The viewer's rights come from `roles` alone, which
    // prepare() puts in place of the stored assignments.
    void theRecordShowsWhatTheViewerMaySee_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("me");
        QTest::addColumn<QString>("person");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("salary"); // the salary row's value, empty: no row
        QTest::addColumn<bool>("reset");
        // Pat's rows are in the database, so a record that does not appear here is held back
        // because of the viewer's role.
        QTest::newRow("a vice-principal opens the principal")
            << QStringList {u"vice_principal"_s} << u"P-vic"_s << u"P-pat"_s << false << QString() << false;
        // The record shows the salary with its decimals. The whole-unit format of moneyText()
        // would have made 250.5 into 251.
        QTest::newRow("the principal opens a teacher")
            << QStringList {u"principal"_s} << u"P-pat"_s << u"P-tom"_s << true << u"250.5"_s << true;
        // P-sec has no row in kSchool and needs none, since the viewer's id and roles are both
        // overridden. Tom does have a salary, so the empty value means it is hidden from a
        // secretary.
        QTest::newRow("a secretary opens a teacher")
            << QStringList {u"secretary"_s} << u"P-sec"_s << u"P-tom"_s << true << QString() << false;
        // Ned's base_salary is NULL, and that leaves the row out instead of showing a zero.
        QTest::newRow("no salary stored")
            << QStringList {u"accountant"_s} << u"P-ann"_s << u"P-ned"_s << true << QString() << false;
        // Pat has an account, and the principal may reset Tom's password, yet the button is not
        // offered on one's own record.
        QTest::newRow("the principal's own record")
            << QStringList {u"principal"_s} << u"P-pat"_s << u"P-pat"_s << true << QString() << false;
        // The two rights are separate: IT may reset Tom's password but does not see the 250.5
        // stored for him.
        QTest::newRow("IT on a teacher") << QStringList {u"school_it"_s} << u"P-ian"_s << u"P-tom"_s << true
                                         << QString() << true;
        // Ann has an account just as Tom does, so it is her role that keeps IT from resetting her
        // password.
        QTest::newRow("IT on the accountant")
            << QStringList {u"school_it"_s} << u"P-ian"_s << u"P-ann"_s << true << QString() << false;
    }
    void theRecordShowsWhatTheViewerMaySee()
    {
        QFETCH(QStringList, roles);
        QFETCH(QString, me);
        QFETCH(QString, person);
        QFETCH(bool, shown);
        QFETCH(QString, salary);
        QFETCH(bool, reset);
        staff::StaffDetailPage* page = openRecord(roles, me, person);
        if (!shown) {
            // The record arrives after the page is shown, hence the wait. The message speaks of a
            // record that is not on the device and does not tell the viewer that access was
            // refused.
            QTRY_VERIFY(page->findChild<QLabel*>(u"staffDetailNotFound"_s));
            QCOMPARE(labelText(page, u"staffDetailNotFound"_s), u"This staff record is not on this device."_s);
            // None of the cards may be built, not even the hero at the top, or part of the record
            // would show beside the message.
            QVERIFY(!page->findChild<QWidget*>(u"staffHero"_s));
            QVERIFY(!page->findChild<QWidget*>(u"staffProfileCard"_s));
            QVERIFY(!page->findChild<QWidget*>(u"manageRecordCard"_s));
            return;
        }
        // Waiting for the profile card lets the next two checks run at once. Without it an absent
        // salary row or button could just mean that the record had not loaded.
        QTRY_VERIFY(page->findChild<QWidget*>(u"staffProfileCard"_s));
        QCOMPARE(rowValue(page, u"staffRowSalary"_s), salary);
        QCOMPARE(manageButton(page, u"Reset password"_s) != nullptr, reset);
    }

    // The record, its editor and the payments page, legible at both widths, in both languages and both themes.
    void theRecordPagesAreLegible_data()
    {
        // The numbers become the `view` column on which the test branches. The helper also
        // supplies the width and language columns fetched there.
        testing::addPageScreenshotRows({{u"record"_s, 0}, {u"editor"_s, 1}, {u"payments"_s, 2}});
    }
    void theRecordPagesAreLegible()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        QFETCH(int, view);
        // Theme and language are set before a page is built and stay in scope until the row ends,
        // past both the picture and the legibility check.
        const testing::RowTheme theme;
        const testing::ShownLanguage shown(french);
        // Has to come before the page is opened, because prepare() sizes the window from m_width.
        m_width = width;
        if (view == 0) {
            staff::StaffDetailPage* page = openRecord({u"principal"_s}, u"P-pat"_s, u"P-tom"_s);
            QTRY_VERIFY(page->findChild<QWidget*>(u"staffProfileCard"_s));
        } else if (view == 1) {
            QVERIFY(openEditor({u"principal"_s}, u"P-pat"_s, u"P-tom"_s).editor);
        } else {
            openPayments({u"principal"_s}, u"P-pat"_s);
        }
        // openPayments() waits for nothing itself, so the page is given time to settle before it
        // is drawn.
        testing::settle();
        // The data tag goes into the picture's name, so each row keeps its own file.
        testing::keepScreenshot(testing::grabWidget(m_window.get()), u"staff"_s,
            u"record-"_s + QString::fromLatin1(QTest::currentDataTag()));
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"staff record pages"_s);
        // Qt Test uses one object for all the tests, and the others expect the default width.
        m_width = 1200;
    }

    // Removes Tom and restores him on the same open page. Nothing is reopened, so each change of
    // chips and buttons shows that the page follows the stored record.
    void removingAndRestoringFollowTheRecord()
    {
        staff::StaffDetailPage* page = openRecord({u"principal"_s}, u"P-pat"_s, u"P-tom"_s);
        QPushButton* remove = nullptr;
        QTRY_VERIFY((remove = manageButton(page, u"Remove from school"_s)) != nullptr);
        QTest::mouseClick(remove, Qt::LeftButton);
        QPushButton* confirm = nullptr;
        // The confirmation is looked up from the window, since it need not be a child of the page.
        // Nothing is removed until it is accepted.
        QTRY_VERIFY((confirm = m_window->findChild<QPushButton*>(u"confirmAccept"_s)) != nullptr);
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Tom Teacher was removed from the school."_s);
        QTRY_VERIFY(page->findChild<QWidget*>(u"heroChipRemoved"_s));
        // Tom keeps his account when he is removed, so no chip may claim that he has none. The
        // reset button goes all the same.
        QVERIFY(!page->findChild<QWidget*>(u"heroChipNoAccount"_s));
        QCOMPARE(manageButton(page, u"Reset password"_s), nullptr);
        // No wait is needed here: the removed chip was awaited above, and the button belongs to
        // the same state of the record.
        QTest::mouseClick(manageButton(page, u"Restore to school"_s), Qt::LeftButton);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Tom Teacher is back on the staff."_s);
        QTRY_VERIFY(manageButton(page, u"Remove from school"_s));
        // r5 is the assignment Tom had from the start. Restoring switches that row on again, so
        // its id and history stay.
        QCOMPARE(value(u"SELECT is_active FROM role_assignment WHERE id = 'r5'"_s), u"1"_s);
    }

    // Ned holds the teacher role but has no teacher_subject row, so saving the editor untouched is
    // enough to break the rule.
    void aTeacherWithoutSubjectsIsNotSaved()
    {
        EditorOpen open = openEditor({u"principal"_s}, u"P-pat"_s, u"P-ned"_s);
        QTest::mouseClick(open.save, Qt::LeftButton);
        QTRY_COMPARE(labelText(open.editor, u"staffEditSubjectError"_s),
            u"A teacher, class master or head of department needs at least one subject."_s);
        // The check comes before any write. seed() left the queue empty, so even one partial save
        // would be counted here.
        QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);
        // The editor stays open, which lets the user add a subject and save again.
        QVERIFY(open.page->editor());
    }

    void onlyChangedRolesAreWritten()
    {
        EditorOpen open = openEditor({u"principal"_s}, u"P-pat"_s, u"P-tom"_s);
        // One toggle per role, found by its `role` property, so the test does not depend on the
        // text or the order of the chips.
        QList<QPushButton*> chips = open.editor->findChildren<QPushButton*>(u"staffRoleToggle"_s);
        QCOMPARE(chips.size(), 9);
        for (QPushButton* chip : chips) {
            const QString role = chip->property("role").toString();
            // Tom starts as a teacher only, so the two clicks turn hod on and teacher off. His
            // Maths subject meets the subject rule for a head of department, and the save goes
            // through.
            if (role == u"hod"_s || role == u"teacher"_s)
                QTest::mouseClick(chip, Qt::LeftButton);
        }
        QTest::mouseClick(open.save, Qt::LeftButton);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Changes saved"_s);
        QVERIFY(!open.page->editor());
        // The inner query sorts the roles because group_concat promises no order of its own. The
        // teacher row is still there with is_active 0: dropping a role does not delete it.
        QCOMPARE(value(u"SELECT group_concat(role || '=' || is_active, ',') FROM (SELECT role, is_active FROM "
                       "role_assignment WHERE person_id = 'P-tom' ORDER BY role)"_s),
            u"hod=1,teacher=0"_s);
        // Two queued changes, one for the new hod row and one for the teacher row. The other seven
        // roles are not written, although their chips were on the form.
        QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud WHERE data LIKE '%role_assignment%'"_s), u"2"_s);
        // Person, employment and subjects went through the same save unchanged and must not be
        // queued, or they would be uploaded for nothing.
        QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud WHERE data NOT LIKE '%role_assignment%'"_s), u"0"_s);
    }

    // Both viewers may edit Tom, but only the principal gets the salary field. The same save then
    // has to leave the salary alone in either case.
    void theSalaryKeepsItsDecimalsAndIsLeftToThePayRoles_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("me");
        QTest::addColumn<bool>("field");
        QTest::newRow("the principal") << QStringList {u"principal"_s} << u"P-pat"_s << true;
        QTest::newRow("IT, without the pay rule") << QStringList {u"school_it"_s} << u"P-ian"_s << false;
    }
    void theSalaryKeepsItsDecimalsAndIsLeftToThePayRoles()
    {
        QFETCH(QStringList, roles);
        QFETCH(QString, me);
        QFETCH(bool, field);
        EditorOpen open = openEditor(roles, me, u"P-tom"_s);
        auto* salary = open.editor->findChild<QLineEdit*>(u"staffEditSalary"_s);
        QCOMPARE(salary != nullptr, field);
        // The field holds the exact stored number. Had it been filled with the rounded 251, saving
        // the form would change the salary without anyone touching it.
        if (salary)
            QCOMPARE(salary->text(), u"250.5"_s);
        auto* phone = open.editor->findChild<QLineEdit*>(u"staff_edit_phone"_s);
        // Tom already has a phone number; selecting it first makes the typing replace it instead
        // of adding to it.
        phone->selectAll();
        QTest::keyClicks(phone, u"+237 677 11 22 33"_s);
        QTest::mouseClick(open.save, Qt::LeftButton);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Changes saved"_s);
        QCOMPARE(value(u"SELECT phone FROM person WHERE id = 'P-tom'"_s), u"+237 677 11 22 33"_s);
        // With the field, 250.5 must survive the trip through text and back; without it, the
        // absent value must not be saved as NULL. The queue check below catches a salary sent
        // along with the phone.
        QCOMPARE(value(u"SELECT base_salary FROM staff_employment WHERE id = 'e1'"_s), u"250.5"_s);
        QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud WHERE data LIKE '%base_salary%'"_s), u"0"_s);
    }

    // Eight and nine stand on either side of the limit: up to eight subjects there is no search
    // field.
    void theSubjectSelectorSearchesFromNineSubjects_data()
    {
        QTest::addColumn<int>("subjects");
        QTest::addColumn<bool>("search");
        QTest::newRow("eight") << 8 << false;
        QTest::newRow("nine") << 9 << true;
    }
    void theSubjectSelectorSearchesFromNineSubjects()
    {
        QFETCH(int, subjects);
        QFETCH(bool, search);
        QList<staff::SubjectChoice> choices;
        // Odd subjects belong to Form 5 and even ones to Upper Sixth, so a search by level splits
        // the list. No subject name contains a level.
        for (int i = 0; i < subjects; ++i)
            choices << staff::SubjectChoice {std::nullopt, u"s%1"_s.arg(i),
                i % 2 ? QStringList {u"Form 5"_s} : QStringList {u"Upper Sixth"_s}, u"Subject %1"_s.arg(i)};
        // `gone` is an id without a choice, such as a subject that no longer exists but is still
        // stored for the teacher.
        QSet<QString> chosen {u"s1"_s, u"gone"_s};
        QList<QSet<QString>> handed;
        QWidget window;
        window.resize(600, 700);
        // The selector gets all it needs through its constructor, so this test opens neither a
        // page nor a scope.
        auto* selector = new staff::SubjectSelector(
            choices, chosen, [&](QSet<QString> next) { handed << next; }, &window);
        selector->resize(560, 600);
        window.show();
        QCOMPARE(selector->searchField() != nullptr, search);
        // Two ids are chosen but only s1 can be seen in the list, and the count tells what the
        // user sees.
        QCOMPARE(labelText(selector, u"subjectSelectorCount"_s), u"1 chosen"_s);
        QList<QCheckBox*> ticks = selector->findChildren<QCheckBox*>(u"subjectTick"_s);
        QCOMPARE(ticks.size(), subjects);
        // The click lands on the tick itself, near the left edge. A check box does not react over
        // its whole width when it is wider than its text, so a click in the middle could miss.
        QTest::mouseClick(ticks[0], Qt::LeftButton, {}, QPoint(4, ticks[0]->height() / 2));
        QCOMPARE(handed.size(), 1);
        // The whole new set is handed over, not just the change. `gone` is still in it, so ticking
        // one subject does not silently drop an id that the list cannot show.
        QCOMPARE(handed.first(), (QSet<QString> {u"s0"_s, u"s1"_s, u"gone"_s}));
        // Still 1 after the tick: the callback only records the new set and never gives it back,
        // and the selector keeps showing the set its owner passed in.
        QCOMPARE(labelText(selector, u"subjectSelectorCount"_s), u"1 chosen"_s);
        if (!search)
            return;
        // Matches part of the level "Upper Sixth" whatever the case. With nine subjects the even
        // ones 0, 2, 4, 6 and 8 remain, which is (9 + 1) / 2 = 5.
        QTest::keyClicks(selector->searchField(), u"upper SIX"_s);
        QTRY_COMPARE(selector->findChildren<QCheckBox*>(u"subjectTick"_s).size(), (subjects + 1) / 2);
        // Cleared first, or the new words would be added to the old search.
        selector->searchField()->clear();
        QTest::keyClicks(selector->searchField(), u"nothing like it"_s);
        QTRY_VERIFY(selector->findChild<QLabel*>(u"subjectSelectorNoMatch"_s));
    }

    // Takes one payment through request, approval and payment as the principal, who may do all
    // three. After each step the tile must leave one section and appear in the next.
    void aPaymentMovesThroughItsSteps()
    {
        staff::StaffPaymentsPage* page = openPayments({u"principal"_s}, u"P-pat"_s);
        tapStaffRow(page, u"Sam Support"_s);
        widgets::AppSheet* sheet = openSheet();
        // The amount is filled in from Sam's salary, without separators because it is text to be
        // edited. The read-only line of the second sheet shows the same sum grouped, as 150,000.
        QCOMPARE(sheet->findChild<QLineEdit*>(u"payAmount"_s)->text(), u"150000"_s);
        // The blanks around the period are typed on purpose: the stored row below holds it
        // trimmed.
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"payPeriod"_s), u" July 2026 "_s);
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"sheetConfirm"_s), Qt::LeftButton);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Payment requested. Awaiting principal approval."_s);
        QTRY_VERIFY(page->findChild<QWidget*>(u"payPendingTile"_s));
        // The amount reads 150000.0 because SQLite writes a real number with its decimal point
        // when it joins it to text.
        QCOMPARE(value(u"SELECT amount || ':' || period || ':' || requested_by FROM staff_payment"_s),
            u"150000.0:July 2026:P-pat"_s);
        QCOMPARE(labelText(page, u"paySectionPending"_s), u"Awaiting approval (1)"_s);
        QTest::mouseClick(page->findChild<QPushButton*>(u"payApprove"_s), Qt::LeftButton);
        QTRY_VERIFY(page->findChild<QWidget*>(u"payApprovedTile"_s));
        QVERIFY(!page->findChild<QWidget*>(u"payPendingTile"_s));
        QTest::mouseClick(page->findChild<QPushButton*>(u"payMarkPaid"_s), Qt::LeftButton);
        sheet = openSheet();
        QCOMPARE(labelText(sheet, u"payAmountLine"_s), u"Amount 150,000"_s);
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"sheetConfirm"_s), Qt::LeftButton);
        // The section is used without a null check, so it must exist before there is anything to
        // show in it. That is why its visibility is tested, while tiles are tested for presence.
        QTRY_VERIFY(page->findChild<QWidget*>(u"payPaidSection"_s)->isVisible());
        QVERIFY(!page->findChild<QWidget*>(u"payApprovedTile"_s));
        QCOMPARE(labelText(page, u"paySectionPaid"_s), u"Recent payments (1)"_s);
        // The sheet was confirmed untouched, so the method is the preset transfer and the blank
        // reference is stored as NULL. COALESCE is needed because joining NULL to text would make
        // the whole result NULL.
        QCOMPARE(value(u"SELECT status || ':' || method || ':' || COALESCE(reference, 'NULL') || ':' || paid_by FROM "
                       "staff_payment"_s),
            u"paid:transfer:NULL:P-pat"_s);
        QCOMPARE(summary(page, u"paySummaryPaid"_s), u"150,000|1 payment"_s);
    }

    void aRejectedPaymentLeavesThePage()
    {
        // Written straight to the table to start from a waiting request. The empty period leaves
        // the tile's subtitle as the bare step name, and 75000.4 shows the rounding in the
        // summary.
        seed({u"INSERT INTO staff_payment (id, school_id, person_id, amount, period, status, version) VALUES "
              "('pay1', 'S', 'P-sam', 75000.4, '', 'requested', 0)"_s});
        staff::StaffPaymentsPage* page = openPayments({u"principal"_s}, u"P-pat"_s);
        QTRY_VERIFY(page->findChild<QWidget*>(u"payPendingTile"_s));
        QCOMPARE(summary(page, u"paySummaryRequested"_s), u"75,000|1 payment"_s);
        QCOMPARE(labelText(page, u"paySectionPending"_s), u"Awaiting approval (1)"_s);
        QCOMPARE(labelText(page->findChild<QWidget*>(u"payPendingTile"_s), u"payTileSubtitle"_s), u"Requested"_s);
        QTest::mouseClick(page->findChild<QPushButton*>(u"payReject"_s), Qt::LeftButton);
        QTRY_VERIFY(!page->findChild<QWidget*>(u"payPendingTile"_s));
        // A rejected payment counts in none of the three cards. The cards themselves stay and show
        // zero, with the plural "payments".
        QCOMPARE(summary(page, u"paySummaryRequested"_s), u"0|0 payments"_s);
        QCOMPARE(summary(page, u"paySummaryApproved"_s), u"0|0 payments"_s);
        QCOMPARE(summary(page, u"paySummaryPaid"_s), u"0|0 payments"_s);
        // approved_by holds whoever decided, so it is filled in for a rejection too.
        QCOMPARE(value(u"SELECT status || ':' || approved_by FROM staff_payment"_s), u"rejected:P-pat"_s);
    }

    // Deciding, paying and requesting are separate rights: an accountant may request and pay but
    // not approve, which leaves that step to the principal.
    void eachRoleGetsItsActions_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<bool>("decides");
        QTest::addColumn<bool>("pays");
        QTest::addColumn<bool>("requests");
        QTest::newRow("accountant") << QStringList {u"accountant"_s} << false << true << true;
        QTest::newRow("principal") << QStringList {u"principal"_s} << true << true << true;
        QTest::newRow("vice-principal") << QStringList {u"vice_principal"_s} << false << false << false;
    }
    void eachRoleGetsItsActions()
    {
        QFETCH(QStringList, roles);
        QFETCH(bool, decides);
        QFETCH(bool, pays);
        QFETCH(bool, requests);
        // One payment waits for a decision and one for payment, so a single page shows the actions
        // of both steps.
        seed({u"INSERT INTO staff_payment (id, school_id, person_id, amount, status, version) VALUES "
              "('pay1', 'S', 'P-sam', 1000, 'requested', 0), ('pay2', 'S', 'P-tom', 2000, 'approved', 0)"_s});
        staff::StaffPaymentsPage* page = openPayments(roles, u"P-me"_s);
        QTRY_VERIFY(page->findChild<QWidget*>(u"payApprovedTile"_s));
        auto* pending = page->findChild<QWidget*>(u"payPendingTile"_s);
        auto* approved = page->findChild<QWidget*>(u"payApprovedTile"_s);
        QCOMPARE(pending->findChild<QPushButton*>(u"payApprove"_s) != nullptr, decides);
        QCOMPARE(pending->findChild<QPushButton*>(u"payReject"_s) != nullptr, decides);
        // The chip takes the place of the buttons: a viewer who cannot act on a step sees where
        // the payment stands, never both and never neither.
        QCOMPARE(pending->findChild<QWidget*>(u"payStageChip"_s) != nullptr, !decides);
        if (!decides)
            QCOMPARE(pending->findChild<widgets::Chip*>(u"payStageChip"_s)->label(), u"Awaiting principal"_s);
        QCOMPARE(approved->findChild<QPushButton*>(u"payMarkPaid"_s) != nullptr, pays);
        QCOMPARE(approved->findChild<QWidget*>(u"payStageChip"_s) != nullptr, !pays);
        QCOMPARE(labelText(page, u"payStaffHint"_s),
            requests ? u"Tap a staff member to issue a payment (it goes to the principal for approval)."_s
                     : u"Staff and their monthly salary."_s);
        tapStaffRow(page, u"Sam Support"_s);
        // For the vice-principal no sheet may open, and an absence cannot be awaited. The page
        // gets time to react to the tap before the check.
        quillora::testing::settle();
        QCOMPARE(m_window->findChild<widgets::AppSheet*>() != nullptr, requests);
    }

    void theStaffListHoldsStaffAndEmployments()
    {
        // Paula has only a parent role and no employment. Olga has a withdrawn role and a
        // terminated employment, so it is the employment that brings her onto the list.
        seed({u"INSERT INTO person (id, full_name) VALUES ('P-par', 'Paula Parent'), ('P-old', 'Olga Old')"_s,
            u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
            "('r9', 'S', 'P-par', 'parent', 1), ('r10', 'S', 'P-old', 'teacher', 0)"_s,
            u"INSERT INTO staff_employment (id, school_id, person_id, status, job_title) VALUES "
            "('e9', 'S', 'P-old', 'terminated', 'Cook')"_s});
        staff::StaffPaymentsPage* page = openPayments({u"accountant"_s}, u"P-ann"_s);
        QStringList names;
        // The lambda reads the table again on each try, and `names` keeps the last reading, so the
        // checks below look at the list that already holds Olga.
        QTRY_VERIFY([&] {
            names = testing::tableTexts(page->findChild<QWidget*>(u"payStaffTable"_s));
            return names.contains(u"Olga Old"_s);
        }());
        QVERIFY(!names.contains(u"Paula Parent"_s));
        QVERIFY(names.contains(u"Cook"_s));
        QVERIFY(names.contains(u"Teacher"_s)); // Tom's role by its name, for want of a job title
        QVERIFY(names.contains(u"150,000"_s));
    }

private:
    // Plain pointers into the window's widget tree, which owns the widgets. `editor` and `save`
    // stay null when a step of openEditor() fails, and they are not to be used after a save has
    // closed the editor.
    struct EditorOpen {
        staff::StaffDetailPage* page = nullptr;
        staff::EditStaffPage* editor = nullptr;
        QPushButton* save = nullptr;
    };

    // A window of school S for a viewer holding `roles`, as the person `me`.
    void prepare(const QStringList& roles, const QString& me)
    {
        // An earlier window has to go before m_scope is replaced below, since it is attached to
        // the old scope.
        m_window.reset();
        std::vector<state::Override> overrides;
        // The overrides stand in for a signed-in session. The asynchronous ones are given as data
        // already loaded, so the page does not wait for a sign-in.
        overrides.push_back(auth::activeSchoolIdProvider.overrideWithValue(std::optional(u"S"_s)));
        overrides.push_back(auth::activeRolesProvider.overrideWithValue(roles));
        overrides.push_back(auth::currentPersonIdProvider.overrideWithValue(
            state::AsyncValue<std::optional<QString>>::data(std::optional(me))));
        overrides.push_back(auth::separateProprietorProvider.overrideWithValue(state::AsyncValue<bool>::data(false)));
        overrides.push_back(auth::userDisplayNameProvider.overrideWithValue(u"Mo Etoa"_s));
        m_scope = std::make_unique<state::ProviderScope>(std::move(overrides));
        m_window = std::make_unique<QWidget>();
        // The window is attached before any page exists; pages are then created as its children.
        m_scope->attach(m_window.get());
        m_window->resize(m_width, 900);
    }

    template <class Page> Page* showPage(Page* page)
    {
        // No layout is set on the window, so the page has to be given its size by hand before it
        // is shown. The window owns the page.
        page->resize(m_window->size());
        m_window->show();
        return page;
    }

    // Returns as soon as the page is shown, when the record may still be loading. Callers wait for
    // the widget they need.
    staff::StaffDetailPage* openRecord(const QStringList& roles, const QString& me, const QString& person)
    {
        prepare(roles, me);
        return showPage(new staff::StaffDetailPage(u"S"_s, person, u"Someone"_s, m_window.get()));
    }

    EditorOpen openEditor(const QStringList& roles, const QString& me, const QString& person)
    {
        EditorOpen open;
        open.page = openRecord(roles, me, person);
        QToolButton* edit = nullptr;
        // On failure the QTRY macros run a bare `return`, which a function with a result cannot
        // hold. The lambda takes that return, so this function goes on and must test `edit`
        // itself.
        [&] { QTRY_VERIFY((edit = open.page->findChild<QToolButton*>(u"staff_edit"_s)) != nullptr); }();
        if (!edit)
            return open;
        QTest::mouseClick(edit, Qt::LeftButton);
        // The editor appears before its form does, so the wait covers the body too; the fields are
        // looked up right after this.
        [&] { QTRY_VERIFY(open.page->editor() && open.page->editor()->findChild<QWidget*>(u"staffEditBody"_s)); }();
        open.editor = open.page->editor();
        open.save = open.editor ? open.editor->findChild<QPushButton*>(u"staff_edit_save"_s) : nullptr;
        return open;
    }

    staff::StaffPaymentsPage* openPayments(const QStringList& roles, const QString& me)
    {
        prepare(roles, me);
        return showPage(new staff::StaffPaymentsPage(m_window.get()));
    }

    void tapStaffRow(QWidget* page, const QString& name)
    {
        // The list loads after the page is shown, so the row is awaited before it is clicked.
        QTRY_VERIFY(testing::tableRowWith(page, name));
        QVERIFY(testing::clickTableRow(page, name));
    }

    // Looks in the window, where the sheets open, and returns null when none appears in time. The
    // wait sits in a lambda for the same reason as in openEditor().
    widgets::AppSheet* openSheet()
    {
        widgets::AppSheet* sheet = nullptr;
        [&] { QTRY_VERIFY((sheet = m_window->findChild<widgets::AppSheet*>()) != nullptr); }();
        return sheet;
    }

    // "amount|count" of a summary card.
    QString summary(QWidget* page, const QString& card)
    {
        // A card that is not there gives an empty string without the bar, so a comparison with
        // "0|0 payments" also proves that the card exists.
        QWidget* found = page->findChild<QWidget*>(card);
        return found ? labelText(found, u"paySummaryAmount"_s) + u"|"_s + labelText(found, u"paySummaryCount"_s)
                     : QString();
    }

    // Members are destroyed from last to first: window, scope, database, the same order as in
    // cleanup().
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    int m_width = 1200;
};

QTEST_MAIN(TestStaffRecordPages)
#include "test_staff_record_pages.moc"
