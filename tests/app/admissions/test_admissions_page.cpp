// The admissions page in a window: what each role is offered, the filters' options and what they keep, bulk
// admission through the backend (a hidden but selected application included, accepted ones left out, one
// failure counted), the admission form (required names, NULLs for what was left blank, notes kept on edit, the
// French region name), the detail view's actions for each status and a cancelled language question, and
// screenshots wide and narrow in English and French.
#include "core/async/run.h"
#include "core/async/run_task.h"
#include "core/platform/engine_access.h"
#include "core/print/pdf_theme.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/session/session_store.h"
#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/page_header.h"
#include "core/widgets/picker_field_box.h"
#include "core/widgets/snack_bar.h"
#include "domain/geo/origin_regions.h"
#include "engine/engine_messenger.h"
#include "features/admissions/presentation/admission_detail_sheet.h"
#include "features/admissions/presentation/admission_form_page.h"
#include "features/admissions/presentation/admission_providers.h"
#include "features/admissions/presentation/admissions_page.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "l10n/catalogues.h"
#include "support/event_loop.h"
#include "support/fake_backend.h"
#include "support/fake_printing.h"
#include "support/legibility/legibility.h"
#include "support/local_database_fixture.h"
#include "support/pdf_text.h"
#include "support/screenshots/screenshot.h"
#include "support/table_rows.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::admissions;

namespace {

// Two levels whose ids sort against their names and order, a class in each, two years, and five applications
// newest first: a1 submitted (2025/2026, 1A), a2 offered (2024/2025, 2A), a3 accepted with its pupil
// (2025/2026, 2A), a4 not offered (2025/2026, 1A) and a5 a draft (2024/2025, no class).
const QStringList kSchool {
    u"INSERT INTO school (id, name, default_language, country) VALUES ('S', 'Lycée de Bonabéri', 'en', ' cameroun ')"_s,
    u"INSERT INTO level (id, school_id, name, order_index) VALUES ('L-b', 'S', 'Form 1', 1), ('L-a', 'S', 'Form 2', 2)"_s,
    u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1', 'S', 'L-b', '1A'), ('c2', 'S', 'L-a', '2A')"_s,
    u"INSERT INTO academic_year (id, school_id, label, is_current) VALUES ('y25', 'S', '2025/2026', 1), "
    "('y24', 'S', '2024/2025', 0)"_s,
    u"INSERT INTO student (id, school_id, first_name, last_name, status, student_code) VALUES "
    "('s3', 'S', 'Cy', 'Chi', 'enrolled', 'LYB-0003')"_s,
    u"INSERT INTO admission_application (id, school_id, academic_year_id, first_name, last_name, status, "
    "applied_sub_class_id, applied_on, previous_school, gender, student_id, notes, guardian_name) VALUES "
    "('a1', 'S', 'y25', 'Ada', 'Abena', 'submitted', 'c1', '2025-09-05', 'EP Bonabéri', 'female', NULL, 'Keep me', "
    "'Mrs Abena'), "
    "('a2', 'S', 'y24', 'Ben', 'Bassong', 'offered', 'c2', '2025-09-04', NULL, 'male', NULL, NULL, NULL), "
    "('a3', 'S', 'y25', 'Cy', 'Chi', 'accepted', 'c2', '2025-09-03', NULL, NULL, 's3', NULL, NULL), "
    "('a4', 'S', 'y25', 'Di', 'Dang', 'rejected', 'c1', '2025-09-02', NULL, NULL, NULL, NULL, NULL), "
    "('a5', 'S', 'y24', 'Ed', 'Eto', 'draft', NULL, '2025-09-01', NULL, NULL, NULL, NULL, NULL)"_s,
};

// Runs the statements in the given order, so a row can refer to those before it. It writes through
// local::powerSyncDb, which must already be open.
void seed(const QStringList& statements)
{
    for (const QString& statement : statements)
        async::runTask(local::powerSyncDb->execute(statement));
    // PowerSync notes local writes in ps_crud as changes waiting for upload. Emptying it makes the
    // seeded rows look like data that was already there.
    async::runTask(local::powerSyncDb->execute(u"DELETE FROM ps_crud"_s));
}

// Gives the first column of the row as text; a NULL comes back as an empty string.
QString value(const QString& sql)
{
    return async::runTask(local::powerSyncDb->get(sql)).value(0).toString();
}

// The names of the sheet's action buttons, in order.
QStringList actionNames(QWidget* window)
{
    QStringList names;
    // Without a sheet the list is empty, so a QTRY_COMPARE on this function can keep asking until
    // the sheet has opened.
    auto* sheet = window->findChild<widgets::AppSheet*>();
    if (!sheet)
        return names;
    for (auto* button : sheet->findChildren<QPushButton*>()) {
        // Buttons with other names, or with none, are passed over, so the comparisons cover just
        // the admission actions.
        if (button->objectName().startsWith(u"admission"_s))
            names << button->objectName();
    }
    return names;
}

// Waits for the widget to be shown, since a click on a hidden one would not count. A failed check
// here marks the test as failed but returns only from this helper; the calling test goes on to its
// next line.
void click(QWidget* widget)
{
    QVERIFY(widget);
    QTRY_VERIFY(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The interface texts are global. The destructor puts English back even when a failed check leaves
// the test early, so the next test does not start in French.
struct Language {
    explicit Language(bool french)
    {
        widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(french ? QLocale::French : QLocale::English)));
    }
    ~Language() { widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(QLocale::English))); }
};

} // namespace

// The messenger, fake backend and client last for the whole run; the database, scope, window and
// page are made anew for each test. A test calls show() with roles and a width, works the page
// through real clicks or its own methods, then reads widgets, the local database, the recorded
// requests or the kept prints. Widgets are looked up by object name, so renaming one in the page
// breaks the lookups here.
class TestAdmissionsPage : public QObject {
    Q_OBJECT

    engine::EngineMessenger m_messenger;
    // Printed documents land here instead of in a system dialog; cleanup() empties the list
    // between tests.
    std::shared_ptr<testing::KeptPrints> m_prints;
    std::unique_ptr<FakeBackend> m_backend;
    // Declared after the backend whose address it uses, so it is destroyed before it.
    std::shared_ptr<session::BackendClient> m_client;
    QStringList m_failing; // applications the backend refuses to admit

private Q_SLOTS:
    void initTestCase()
    {
        theme::applyTheme(theme::ThemeMode::light);
        print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS));
        domain::OriginRegions::setAssetPathForTesting(QStringLiteral(QUILLORA_TEST_ASSETS "/data/cm_regions.json"));
        // The fake printing is put in place before the messenger starts delivering and before the
        // platform layer is given it, so a print call finds the fake already there.
        m_prints = testing::installFakePrinting(m_messenger);
        m_messenger.startDelivering();
        platform::setMessengerForTesting(&m_messenger);
        m_backend = std::make_unique<FakeBackend>();
        // The session is kept in memory and the token is not refreshed by itself, so nothing is
        // left over between runs and no refresh adds requests of its own.
        m_client = std::make_shared<session::BackendClient>(session::BackendConfig {m_backend->url(), u"anon"_s},
            std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
        async::runTask(m_client->initialize());
        // The handler reads m_failing at the time of the request, so a test can name its refusals
        // long after the route was set up.
        m_backend->on("POST", "/rest/v1/rpc/admit_application", [this](const FakeBackend::Request& request) {
            const QString id = request.json().value(u"p_application"_s).toString();
            if (m_failing.contains(id))
                return FakeBackend::json(400, R"({"code":"P0001","message":"Application is not open"})");
            // Answers with a pupil id but changes nothing in the local database. After a bulk
            // admission the seeded statuses are therefore the same as before.
            return FakeBackend::json(200, R"("s-new")");
        });
    }

    void init()
    {
        // The database has to exist before seed(), which writes through the global handle.
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
        // The backend outlives the single test, so requests left from an earlier one would be
        // counted among those of the next.
        m_backend->requests.clear();
        m_failing.clear();
    }
    void cleanup()
    {
        // The order matters: the page belongs to the window, so its pointer is dropped first; the
        // window goes before the scope it is attached to, and the scope before the database its
        // providers may still be reading.
        m_page = nullptr;
        m_window.reset();
        m_scope.reset();
        m_database.reset();
        m_prints->prints.clear();
    }

    void eachRoleIsOfferedItsActions_data()
    {
        // Selecting for admission and creating are separate rights, and the four rows cover the
        // four combinations: the principal only selects, the accountant only creates, the
        // secretary does both and the teacher neither.
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("selects");
        QTest::addColumn<bool>("creates");
        QTest::newRow("principal") << u"principal"_s << true << false;
        QTest::newRow("secretary") << u"secretary"_s << true << true;
        QTest::newRow("accountant") << u"accountant"_s << false << true;
        QTest::newRow("teacher") << u"teacher"_s << false << false;
    }
    void eachRoleIsOfferedItsActions()
    {
        QFETCH(QString, role);
        QFETCH(bool, selects);
        QFETCH(bool, creates);
        show({role}, 1280);
        QTRY_COMPARE(m_page->filtered().size(), 5);
        // The two buttons are checked differently. Select does not exist for a role that may not
        // admit, while New is there for each role and is merely hidden.
        QCOMPARE(bool(m_page->findChild<QToolButton*>(u"admissionsSelect"_s)), selects);
        QTRY_COMPARE(m_page->findChild<QToolButton*>(u"admissionsNew"_s)->isVisible(), creates);
        QVERIFY(m_page->findChild<QWidget*>(u"admissionsPrintList"_s));
        QVERIFY(m_page->findChild<QPushButton*>(u"admissionsPrintBlank"_s));
        QCOMPARE(m_page->findChild<QLabel*>(u"pageHeaderSubtitle"_s)->text(), u"5 applications"_s);
        // Everybody opens an application.
        clickRow(u"Ben Bassong"_s);
        QTRY_VERIFY(m_window->findChild<widgets::AppSheet*>());
    }

    void withoutSchoolOrApplications()
    {
        // show() always uses school S, so the scope without a school is built by hand here.
        m_scope = scope({u"principal"_s}, std::nullopt);
        showWith(1280);
        QTRY_VERIFY(m_page->findChild<QLabel*>(u"admissionsNoSchool"_s));
        QCOMPARE(m_page->findChild<QLabel*>(u"admissionsNoSchool"_s)->text(), u"No active school."_s);
        QVERIFY(!m_page->findChild<widgets::PageHeader*>());
        QVERIFY(!m_page->findChild<QToolButton*>(u"admissionsNew"_s)->isVisible());
        // The window must go before show() replaces the scope that it is attached to.
        m_window.reset();

        seed({u"DELETE FROM admission_application"_s});
        show({u"secretary"_s}, 1280);
        QTRY_VERIFY(m_page->findChild<QLabel*>(u"admissionsEmptyTitle"_s));
        QCOMPARE(m_page->findChild<QLabel*>(u"admissionsEmptyTitle"_s)->text(), u"No applications yet."_s);
        // With no applications at all there is no filter bar, unlike the case where the filters
        // leave nothing, in which the bar stays.
        QVERIFY(!m_page->findChild<QWidget*>(u"filterBar"_s));
    }

    void filterOptionsAndWhatTheyKeep()
    {
        show({u"principal"_s}, 1280);
        QTRY_COMPARE(m_page->filtered().size(), 5);
        QList<QStringList> options;
        for (const auto& filter : m_page->listFilters())
            options.append(filter.optionLabels());
        // The filters come as year, level and status, and chooseFilter() uses these positions.
        // Form 2 stands before Form 1 because the levels follow their ids, L-a before L-b, and
        // neither name nor order_index.
        QCOMPARE(options,
            (QList<QStringList> {{u"All"_s, u"2025/2026"_s, u"2024/2025"_s}, {u"All"_s, u"Form 2"_s, u"Form 1"_s},
                {u"All"_s, u"Draft"_s, u"Submitted"_s, u"Offered"_s, u"Admitted"_s, u"Not offered"_s}}));

        // Through the bar: Add filter, the filter, then its option.
        click(m_page->findChild<QWidget*>(u"filterAdd"_s));
        // pickRow() waits for its row to appear, so the two choices can follow each other without
        // a pause.
        pickRow(u"Level"_s);
        pickRow(u"Form 1"_s);
        // The filter keeps the level's id and not the name that was picked.
        QTRY_COMPARE(m_page->filters().level, std::optional(u"L-b"_s));
        // a1 and a4 asked for class 1A, which is in Form 1. a5 has no class, hence no level, and
        // drops out.
        QCOMPARE(ids(m_page->filtered()), (QStringList {u"a1"_s, u"a4"_s}));
        QCOMPARE(m_page->findChild<QLabel*>(u"pageHeaderSubtitle"_s)->text(), u"2 applications"_s);

        // Nothing left: the bar stays above the notice.
        m_page->chooseFilter(0, 2);
        // The call above picked option 2 of the year filter, 2024/2025, since option 0 is All.
        // Form 1 is still chosen; that year has a2 in Form 2 and a5 without a class, so nothing is
        // left.
        QTRY_VERIFY(m_page->findChild<QLabel*>(u"admissionsEmptyTitle"_s));
        QCOMPARE(
            m_page->findChild<QLabel*>(u"admissionsEmptyTitle"_s)->text(), u"No applications match these filters."_s);
        QVERIFY(m_page->findChild<QWidget*>(u"filterBar"_s)->isVisible());
        // Level goes back to All and status to Draft, while the year 2024/2025 stays. Of a2 and a5
        // only a5 is a draft.
        m_page->chooseFilter(1, 0);
        m_page->chooseFilter(2, 1);
        QCOMPARE(ids(m_page->filtered()), QStringList {u"a5"_s});
    }

    void bulkAdmissionTakesTheSelectedOpenOnes()
    {
        // The refused application is neither first nor last among those sent, so the run has to go
        // on past it.
        m_failing = {u"a2"_s};
        show({u"secretary"_s}, 1280);
        QTRY_COMPARE(m_page->filtered().size(), 5);
        click(m_page->findChild<QToolButton*>(u"admissionsSelect"_s));
        QTRY_VERIFY(m_page->selectionMode());
        // Only open applications have a box: a1, a2 and a5.
        QTRY_COMPARE(checkCount(), 3);
        // Ticking leaves the rows where they are, so the indexes 0, 1 and 2 keep meaning a1, a2
        // and a5.
        for (int index = 0; index < 3; ++index)
            clickCheck(index);
        QTRY_COMPARE(m_page->selectedIds().size(), 3);
        // An application admitted since it was ticked stays selected and is left out.
        m_page->toggle(u"a3"_s);
        QCOMPARE(m_page->findChild<QLabel*>(u"pageHeaderTitle"_s)->text(), u"4 selected"_s);
        // a1 hidden by the year filter is still admitted.
        m_page->chooseFilter(0, 2);
        // The year 2024/2025 takes a1 out of the list, but the title below still counts it: the
        // selection is kept by id and not by what is shown.
        QCOMPARE(ids(m_page->filtered()), (QStringList {u"a2"_s, u"a5"_s}));
        QCOMPARE(m_page->findChild<QLabel*>(u"pageHeaderTitle"_s)->text(), u"4 selected"_s);
        click(m_page->findChild<QPushButton*>(u"admissionsAdmitSelected"_s));
        QTRY_VERIFY(m_window->findChild<QLabel*>(u"confirmMessage"_s));
        // Four are selected but three are announced, because the accepted a3 is taken out before
        // the question is asked.
        QCOMPARE(m_window->findChild<QLabel*>(u"confirmMessage"_s)->text(),
            u"3 candidates will be admitted. Each becomes a student with a code issued now."_s);
        click(m_window->findChild<QPushButton*>(u"confirmAccept"_s));
        // Of the three sent, a2 is answered with status 400, which leaves two admitted and one
        // failed.
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"2 admitted, 1 could not be"_s);
        QStringList asked;
        // The requests show what really went out: a3 is not among them, and a5 follows the refused
        // a2.
        for (const auto& request : m_backend->requestsTo("/rest/v1/rpc/admit_application"))
            asked << request.json().value(u"p_application"_s).toString();
        QCOMPARE(asked, (QStringList {u"a1"_s, u"a2"_s, u"a5"_s}));
        // A partial failure still ends the operation: selection mode is left, the selection is
        // emptied and the page is no longer busy.
        QVERIFY(!m_page->selectionMode());
        QVERIFY(m_page->selectedIds().isEmpty());
        QVERIFY(!m_page->busy());
        QTRY_VERIFY(!m_page->findChild<QWidget*>(u"admissionsBulkBar"_s)->isVisible());
        QCOMPARE(m_page->findChild<QLabel*>(u"pageHeaderTitle"_s)->text(), u"Admissions"_s);
    }

    void bulkAdmissionOfNothingOpenAsksNothing()
    {
        show({u"principal"_s}, 1280);
        QTRY_COMPARE(m_page->filtered().size(), 5);
        m_page->toggleSelectionMode();
        // a3 and a4 have no box to click in the wide table, so they are toggled through the page
        // itself.
        m_page->toggle(u"a3"_s);
        m_page->toggle(u"a4"_s);
        click(m_page->findChild<QPushButton*>(u"admissionsAdmitSelected"_s));
        // That something does not happen cannot be waited for, so pending work gets its time
        // first; a question or request on its way would have shown up by then.
        quillora::testing::settle();
        QVERIFY(!m_window->findChild<widgets::AppSheet*>());
        QVERIFY(m_backend->requestsTo("/rest/v1/rpc/admit_application").isEmpty());
        // Nothing was admitted, so the page stays in selection mode with the selection open to
        // change.
        QVERIFY(m_page->selectionMode());
    }

    void formRefusesBlankNamesAndStoresNullsForBlanks()
    {
        show({u"secretary"_s}, 1280);
        QTRY_VERIFY(m_page->findChild<QToolButton*>(u"admissionsNew"_s)->isVisible());
        click(m_page->findChild<QToolButton*>(u"admissionsNew"_s));
        AdmissionFormPage* form = openedForm();
        QVERIFY(form);
        QCOMPARE(form->findChild<QLabel*>(u"admissionFormTitle"_s)->text(), u"New application"_s);
        // Spaces alone count as blank, so the field is refused just as an empty one would be.
        type(form, u"first"_s, u"   "_s);
        type(form, u"last"_s, u"Fouda"_s);
        click(form->findChild<QPushButton*>(u"admissionFormSave"_s));
        // The message names both fields but stands only under the one that is blank; the surname's
        // field has no error.
        QCOMPARE(field(form, u"first"_s)->errorText(), u"First name and surname are required."_s);
        QCOMPARE(field(form, u"last"_s)->errorText(), QString());
        // Gives a save that had started in spite of the error time to reach the database, so the
        // count of 5 means something.
        quillora::testing::settle();
        QCOMPARE(value(u"SELECT COUNT(*) FROM admission_application"_s), u"5"_s);

        // type() adds to what is in the field, and the three spaces from before are still there.
        field(form, u"first"_s)->lineEdit()->clear();
        type(form, u"first"_s, u" Gil "_s);
        // A successful save closes and deletes the form, after which the plain pointer must not be
        // used. QPointer turns null at that moment, which is what the test waits for.
        const QPointer<AdmissionFormPage> watched(form);
        click(form->findChild<QPushButton*>(u"admissionFormSave"_s));
        QTRY_VERIFY(!watched);
        QCOMPARE(widgets::transientMessageIn(m_window.get()), u"Application saved."_s);
        QStringList nullChecks;
        for (const QString& column : {u"date_of_birth"_s, u"gender"_s, u"guardian_name"_s, u"guardian_phone"_s,
                 u"guardian_email"_s, u"previous_school"_s, u"previous_class"_s, u"applied_sub_class_id"_s, u"notes"_s})
            nullChecks << column + u" IS NULL"_s;
        // The detail columns come from the feature's own list, so a column added there is checked
        // here too.
        for (const QString& column : AdmissionDetail::all())
            nullChecks << column + u" IS NULL"_s;
        // In LIKE, "_" stands for exactly one character, so a_ leaves out a1 to a5 and the new row
        // remains. The joined IS NULL tests give 1 only if no column holds a value; an empty
        // string in one would give 0. The year y25 was not typed: it is the school's current one.
        QCOMPARE(value(u"SELECT first_name || '|' || last_name || '|' || status || '|' || academic_year_id || '|' || "
                       "(%1) FROM admission_application WHERE id NOT LIKE 'a_'"_s.arg(nullChecks.join(u" AND "_s))),
            u"Gil|Fouda|submitted|y25|1"_s);
    }

    void editingFromTheDetailKeepsTheNotes()
    {
        show({u"secretary"_s}, 1280);
        QTRY_COMPARE(m_page->filtered().size(), 5);
        clickRow(u"Ada Abena"_s);
        // Opened from a1, which is submitted, and compared in order; the retry also waits for the
        // sheet to appear.
        QTRY_COMPARE(actionNames(m_window.get()),
            (QStringList {u"admissionEdit"_s, u"admissionPrintForm"_s, u"admissionAdmit"_s}));
        click(m_window->findChild<QPushButton*>(u"admissionEdit"_s));
        AdmissionFormPage* form = openedForm();
        QVERIFY(form);
        QCOMPARE(form->findChild<QLabel*>(u"admissionFormTitle"_s)->text(), u"Edit application"_s);
        // The form opens filled with what is stored.
        QCOMPARE(field(form, u"guardianName"_s)->text(), u"Mrs Abena"_s);
        type(form, u"prevClass"_s, u"CM2"_s);
        const QPointer<AdmissionFormPage> watched(form);
        click(form->findChild<QPushButton*>(u"admissionFormSave"_s));
        QTRY_VERIFY(!watched);
        // Only the previous class was typed. The name, gender, class and notes must come back as
        // they were, so a field the form drops on saving would show here as a lost value.
        QCOMPARE(value(u"SELECT first_name || '|' || previous_class || '|' || notes || '|' || gender || '|' || "
                       "applied_sub_class_id FROM admission_application WHERE id = 'a1'"_s),
            u"Ada|CM2|Keep me|female|c1"_s);
    }

    void frenchInterfaceStoresTheFrenchRegion()
    {
        // Made before the page, so that its widgets are built with the French texts, and kept to
        // the end because the saved message is compared in French too.
        const Language french(true);
        show({u"secretary"_s}, 1280);
        QTRY_VERIFY(m_page->findChild<QToolButton*>(u"admissionsNew"_s)->isVisible());
        click(m_page->findChild<QToolButton*>(u"admissionsNew"_s));
        AdmissionFormPage* form = openedForm();
        QVERIFY(form);
        // The regions arrive after the form has opened, and the region picker is looked for only
        // once they are there.
        QTRY_VERIFY(!form->regions().isEmpty());
        QTRY_VERIFY(form->findChild<QWidget*>(u"admissionRegion"_s));
        auto* division = form->findChild<QWidget*>(u"admissionDivision"_s)->findChild<widgets::PickerFieldBox*>();
        // The divisions depend on the region, so their picker stays locked until one is chosen.
        QVERIFY(!division->isEnabled());
        type(form, u"first"_s, u"Hawa"_s);
        type(form, u"last"_s, u"Bello"_s);
        click(form->findChild<QWidget*>(u"admissionRegion"_s)->findChild<widgets::PickerFieldBox*>());
        pickRow(u"Extrême-Nord"_s);
        // The picker is looked up again on each try and not through the earlier pointer, so the
        // check also holds if choosing a region puts a new widget in its place.
        QTRY_VERIFY(
            form->findChild<QWidget*>(u"admissionDivision"_s)->findChild<widgets::PickerFieldBox*>()->isEnabled());
        click(form->findChild<QWidget*>(u"admissionDivision"_s)->findChild<widgets::PickerFieldBox*>());
        pickRow(u"Diamaré"_s);
        // Saving waits until the chosen division is shown; clicking Save sooner could store the
        // form without it.
        QTRY_COMPARE(
            form->findChild<QWidget*>(u"admissionDivision"_s)->findChild<widgets::PickerFieldBox*>()->shownText(),
            u"Diamaré"_s);
        const QPointer<AdmissionFormPage> watched(form);
        click(form->findChild<QPushButton*>(u"admissionFormSave"_s));
        QTRY_VERIFY(!watched);
        QCOMPARE(widgets::transientMessageIn(m_window.get()), u"Candidature enregistrée."_s);
        // What is stored is the name as picked, so the text in the database follows the language
        // of the interface.
        QCOMPARE(value(u"SELECT first_name || '|' || region_of_origin || '|' || division_of_origin FROM "
                       "admission_application WHERE id NOT LIKE 'a_'"_s),
            u"Hawa|Extrême-Nord|Diamaré"_s);
    }

    void detailActionsFollowTheStatus_data()
    {
        // Three rules lie behind the rows: the letter needs an accepted application with its
        // pupil, editing ends with acceptance, and admitting is offered only while the application
        // is open. The form can be printed in each of these cases.
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("withPupil");
        QTest::addColumn<QStringList>("actions");
        const QString edit = u"admissionEdit"_s;
        const QString form = u"admissionPrintForm"_s;
        QTest::newRow("accepted with its pupil")
            << u"accepted"_s << true << QStringList {u"admissionPrintLetter"_s, form};
        QTest::newRow("accepted without a pupil yet") << u"accepted"_s << false << QStringList {form};
        QTest::newRow("rejected") << u"rejected"_s << false << QStringList {edit, form};
        QTest::newRow("declined") << u"declined"_s << false << QStringList {edit, form};
        QTest::newRow("withdrawn") << u"withdrawn"_s << false << QStringList {edit, form};
        QTest::newRow("under review") << u"under_review"_s << false << QStringList {edit, form, u"admissionAdmit"_s};
    }
    void detailActionsFollowTheStatus()
    {
        QFETCH(QString, status);
        QFETCH(bool, withPupil);
        QFETCH(QStringList, actions);
        // Rewrites a2 before the page is shown, so the page starts from the changed row. The
        // second placeholder has no quotes in the statement because NULL must stay bare; the
        // pupil's id brings its own.
        seed({u"UPDATE admission_application SET status = '%1', student_id = %2 WHERE id = 'a2'"_s.arg(
            status, withPupil ? u"'s3'"_s : u"NULL"_s)});
        show({u"principal"_s}, 1280);
        QTRY_COMPARE(m_page->filtered().size(), 5);
        clickRow(u"Ben Bassong"_s);
        QTRY_COMPARE(actionNames(m_window.get()), actions);
        QCOMPARE(m_window->findChild<QLabel*>(u"appSheetTitle"_s)->text(), u"Ben Bassong"_s);
        // The note about the admission follows the same condition as the letter: accepted alone is
        // not enough, the pupil has to be there.
        QCOMPARE(bool(m_window->findChild<QLabel*>(u"detailAdmittedNote"_s)), status == u"accepted" && withPupil);
    }

    void printingAsksTheLanguageAndACancelPrintsNothing()
    {
        // The seeded school has one language, English. Making it bilingual is what brings up the
        // language question.
        seed({u"UPDATE school SET default_language = 'bilingual'"_s});
        show({u"principal"_s}, 1280);
        QTRY_COMPARE(m_page->filtered().size(), 5);
        clickRow(u"Cy Chi"_s);
        QTRY_VERIFY(m_window->findChild<QPushButton*>(u"admissionPrintLetter"_s));
        click(m_window->findChild<QPushButton*>(u"admissionPrintLetter"_s));
        QTRY_VERIFY(m_window->findChild<QPushButton*>(u"printCancel"_s));
        click(m_window->findChild<QPushButton*>(u"printCancel"_s));
        // Once the question is gone, pending work is given time to finish, so a document printed
        // in spite of the cancel would be caught.
        QTRY_VERIFY(!m_window->findChild<QPushButton*>(u"printCancel"_s));
        quillora::testing::settle();
        QVERIFY(m_prints->prints.isEmpty());
        // The sheet stays open, and printing for real hands one document to the dialog.
        QVERIFY(m_window->findChild<QPushButton*>(u"admissionPrintForm"_s));
        click(m_window->findChild<QPushButton*>(u"admissionPrintForm"_s));
        QTRY_VERIFY(m_window->findChild<QPushButton*>(u"printConfirm"_s));
        click(m_window->findChild<QPushButton*>(u"printConfirm"_s));
        QTRY_COMPARE(m_prints->prints.size(), 1);
        QCOMPARE(m_prints->prints.first().name, u"Document"_s);
        // A PDF file begins with these characters, so real document bytes reached the dialog and
        // not an empty buffer.
        QVERIFY(m_prints->prints.first().pdf.startsWith("%PDF"));
    }

    void admissionListPrintsTheAdmittedOnesOfTheFilter()
    {
        // Printing the list needs no right to admit or create, so the role that has neither is
        // used.
        show({u"teacher"_s}, 1280);
        QTRY_COMPARE(m_page->filtered().size(), 5);
        // The year 2025/2026 keeps Cy Chi, admitted with a code; 2024/2025 keeps nobody admitted.
        m_page->chooseFilter(0, 1);
        // Prints at once, without a language question, since the school's language here is
        // English.
        click(m_page->findChild<QWidget*>(u"admissionsPrintList"_s));
        QTRY_COMPARE(m_prints->prints.size(), 1);
        QCOMPARE(m_prints->prints.first().name, u"Document"_s);
        const QString admitted = testing::pdfPages(m_prints->prints.first().pdf).join(u'\n');
        QVERIFY2(testing::pdfShows(admitted, u"2025/2026"_s), qPrintable(admitted));
        QVERIFY2(testing::pdfShows(admitted, u"1 admitted"_s), qPrintable(admitted));
        QVERIFY2(testing::pdfShows(admitted, u"Chi"_s), qPrintable(admitted));
        // Abena applied in the same year but is only submitted, so the list narrows by status on
        // top of the chosen filter.
        QVERIFY2(!testing::pdfShows(admitted, u"Abena"_s), qPrintable(admitted));

        m_page->chooseFilter(0, 2);
        click(m_page->findChild<QWidget*>(u"admissionsPrintList"_s));
        QTRY_COMPARE(m_prints->prints.size(), 2);
        // The first document is still kept, so the second one is read from the end of the list.
        const QString none = testing::pdfPages(m_prints->prints.last().pdf).join(u'\n');
        QVERIFY2(testing::pdfShows(none, u"0 admitted"_s), qPrintable(none));
        // a2 is offered and a5 a draft, so nobody counts as admitted in 2024/2025, and the list
        // then leaves out the year as well.
        QVERIFY2(!testing::pdfShows(none, u"2024/2025"_s), qPrintable(none));
    }

    void narrowListTogglesInSelectionMode()
    {
        // At a width of 420 the applications are shown as tiles; the wide table is not used.
        show({u"principal"_s}, 420);
        QTRY_COMPARE(m_page->findChildren<widgets::MobileListTile*>(u"admissionRow"_s).size(), 5);
        const auto tiles = m_page->findChildren<widgets::MobileListTile*>(u"admissionRow"_s);
        // The newest application comes first. Its subtitle joins the class, the previous school
        // and the date of application.
        QCOMPARE(tiles.first()->subtitle(), u"1A · EP Bonabéri · 2025-09-05"_s);
        m_page->toggleSelectionMode();
        // Each of the five tiles has a box, whereas the wide table shows three. What keeps a
        // closed application out here is that tapping it has no effect.
        QTRY_COMPARE(checkCount(), 5);
        // A tap toggles an open application and does nothing for an accepted one.
        click(tileOf(u"Ada Abena"_s));
        QTRY_COMPARE(m_page->selectedIds(), QSet<QString> {u"a1"_s});
        click(tileOf(u"Cy Chi"_s));
        quillora::testing::settle();
        // The selection is the same as before the tap on the accepted application, and no detail
        // sheet opened either: in selection mode a tap does not lead there.
        QCOMPARE(m_page->selectedIds(), QSet<QString> {u"a1"_s});
        QVERIFY(!m_window->findChild<widgets::AppSheet*>());
        QTRY_VERIFY(m_page->findChild<QPushButton*>(u"admissionsAdmitSelected"_s)->isVisible());
    }

    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const Language language(french);
        const testing::RowTheme theme;
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        show({u"secretary"_s}, width);
        QTRY_COMPARE(m_page->filtered().size(), 5);
        // Besides the count, the wording shows that the page really is in the language of this row
        // before a picture is taken.
        QCOMPARE(m_page->findChild<QLabel*>(u"pageHeaderSubtitle"_s)->text(),
            french ? u"5 demandes"_s : u"5 applications"_s);
        quillora::testing::settle();
        keep(u"page-"_s + tag);

        // Below 600 the rows are tiles, from there on a painted table, and each needs its own way
        // of clicking. The limit has to agree with the page's own.
        if (width < 600)
            click(tileOf(u"Cy Chi"_s));
        else
            clickRow(u"Cy Chi"_s);
        QTRY_VERIFY(m_window->findChild<QPushButton*>(u"admissionPrintLetter"_s));
        quillora::testing::settle();
        // On a wide window the sheet is a dialog of its own.
        keep(u"detail-"_s + tag, m_window->findChild<widgets::AppSheet*>()->window());
        // The sheet must be gone before the next click, or it would still cover the page's New
        // button.
        m_window->findChild<widgets::AppSheet*>()->dismiss();
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());

        click(m_page->findChild<QToolButton*>(u"admissionsNew"_s));
        AdmissionFormPage* form = openedForm();
        QVERIFY(form);
        // Waits for the regions, so that the picture shows the form with its data loaded.
        QTRY_VERIFY(!form->regions().isEmpty());
        quillora::testing::settle();
        keep(u"form-"_s + tag);
    }

private:
    // Replaces the school, roles, user name and client with fixed values, so the page runs without
    // anybody signing in. Passing std::nullopt stands for no active school.
    std::unique_ptr<state::ProviderScope> scope(QStringList roles, std::optional<QString> school = u"S"_s)
    {
        std::vector<state::Override> overrides;
        overrides.push_back(auth::activeSchoolIdProvider.overrideWithValue(school));
        overrides.push_back(auth::activeRolesProvider.overrideWithValue(roles));
        overrides.push_back(auth::userDisplayNameProvider.overrideWithValue(u"Mo Etoa"_s));
        overrides.push_back(session::backendClientProvider.overrideWithValue(m_client));
        return std::make_unique<state::ProviderScope>(std::move(overrides));
    }

    void show(QStringList roles, int width)
    {
        m_scope = scope(std::move(roles));
        showWith(width);
    }

    // The page in a window, with a page stack as the shell gives it.
    void showWith(int width)
    {
        m_window = std::make_unique<QWidget>();
        // The scope is attached before the page is made, so the page can find it through its
        // parents from the start.
        m_scope->attach(m_window.get());
        m_window->resize(width, 900);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* stack = new QStackedWidget(m_window.get());
        layout->addWidget(stack);
        // The page hands over a new page to open, as a unique_ptr. The stack takes it as a child
        // first and only then is the pointer released; without the release the page would be
        // deleted when the callback returns.
        m_page = new AdmissionsPage(
            [stack](std::unique_ptr<QWidget> page) {
                stack->addWidget(page.get());
                stack->setCurrentWidget(page.release());
            },
            stack);
        stack->addWidget(m_page);
        m_window->show();
        // Clicks and visibility checks mean something only once the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    AdmissionFormPage* openedForm()
    {
        AdmissionFormPage* form = nullptr;
        // On a timeout QTRY_VERIFY leaves with a plain return, which a function with a result does
        // not allow, so it runs inside a lambda. The result is then null, and the callers check
        // it.
        [&] { QTRY_VERIFY((form = m_window->findChild<AdmissionFormPage*>()) != nullptr); }();
        if (form)
            [&] { QTRY_VERIFY(form->isVisible()); }();
        return form;
    }

    static widgets::AdaptiveTextField* field(QWidget* form, const QString& key)
    {
        // The key is the end of the object name: "first" finds admissionField_first. An unknown
        // key gives null.
        return form->findChild<widgets::AdaptiveTextField*>(u"admissionField_"_s + key);
    }

    static void type(QWidget* form, const QString& key, const QString& text)
    {
        widgets::AdaptiveTextField* found = field(form, key);
        QVERIFY2(found, qPrintable(key));
        // Sends real key presses, so the field reacts as it does to a user. The text is inserted
        // at the cursor and what was there stays.
        QTest::keyClicks(found->lineEdit(), text);
    }

    // Clicks the table row that shows `text`.
    void clickRow(const QString& text)
    {
        // The rows come from the database after the page is shown, so the row is waited for. It
        // works on the wide table only; narrow tests go through tileOf().
        QTRY_VERIFY(testing::tableRowWith(m_page, text));
        QVERIFY(testing::clickTableRow(m_page, text));
    }

    // The selection boxes shown now, in row order: the table's painted ones, else the list's.
    int checkCount() const
    {
        const qsizetype painted = testing::tableChecks(m_page).size();
        // A table without painted boxes counts as none, and the tiles' boxes are counted instead.
        return int(painted ? painted : narrowChecks().size());
    }
    void clickCheck(int index)
    {
        const QList<testing::TableRowSpot> painted = testing::tableChecks(m_page);
        // The table paints its boxes, so there is no widget to click; the mouse press goes to the
        // box's point in the table's viewport.
        if (!painted.isEmpty()) {
            QVERIFY(index < painted.size());
            QTest::mouseClick(painted[index].viewport, Qt::LeftButton, {}, painted[index].point);
            return;
        }
        // value() gives null for an index past the end, which click() then reports as a failure.
        click(narrowChecks().value(index));
    }
    QList<QCheckBox*> narrowChecks() const
    {
        QList<QCheckBox*> shown;
        for (auto* box : m_page->findChildren<QCheckBox*>(u"admissionCheck"_s)) {
            // Boxes that exist but are hidden cannot be ticked and so are not counted.
            if (box->isVisible())
                shown << box;
        }
        return shown;
    }

    widgets::MobileListTile* tileOf(const QString& title)
    {
        for (auto* tile : m_page->findChildren<widgets::MobileListTile*>(u"admissionRow"_s)) {
            if (tile->title() == title)
                return tile;
        }
        // Does not wait: the tiles must already be there. A missing one comes back as null and
        // fails in click().
        return nullptr;
    }

    // Chooses the row titled `label` of the open chooser (the sheet or the searchable page).
    void pickRow(const QString& label)
    {
        QWidget* row = nullptr;
        // Asked again and again until the chooser has opened. The page's own application tiles are
        // of the same class and lie in the same window, so they are left out by name; otherwise an
        // applicant's tile could be taken for an option.
        QTRY_VERIFY([&] {
            for (auto* tile : m_window->findChildren<widgets::MobileListTile*>()) {
                if (tile->objectName() != u"admissionRow" && tile->title() == label && tile->isVisible()) {
                    row = tile;
                    return true;
                }
            }
            return false;
        }());
        click(row);
    }

    void keep(const QString& name, QWidget* shown = nullptr)
    {
        const QImage image = testing::grabWidget(shown ? shown : m_window.get());
        // A blank or unpainted window has very few colours, so more than 8 shows that something
        // was drawn.
        QVERIFY(testing::distinctColours(image) > 8);
        QVERIFY(!testing::keepScreenshot(image, u"admissions"_s, name).isEmpty());
        // Legibility is judged on the live widget, in the same state as the picture just kept.
        QUILLORA_VERIFY_LEGIBLE(shown ? shown : m_window.get(), name);
    }

    // Keeps the order of the rows, so the comparisons check sorting as well as content.
    static QStringList ids(const QList<Admission>& rows)
    {
        QStringList list;
        for (const Admission& row : rows)
            list << row.id;
        return list;
    }

    // Declared in this order so that, without cleanup(), destruction would still take the window
    // first, then the scope and the database last.
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    // Not owned here: the page is a child of the stack and goes with the window.
    AdmissionsPage* m_page = nullptr;
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestAdmissionsPage)
#include "test_admissions_page.moc"
