// The school profile page and its editor on the device's row, with a stand-in server for the backend's writes:
// the cards' values, the two-column Overview from 1000 wide, the organisation-programmes switch loaded from and
// written to the server (off and disabled offline), what non-leaders are offered, and the editor's checks and its
// one update. Screenshots in English and French.
#include "../widgets/kit_fixture.h"

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "core/state/provider_scope.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/snack_bar.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/auth/presentation/current_person.h"
#include "features/school/data/school_repository.h"
#include "features/school/presentation/org_programs_toggle.h"
#include "features/school/presentation/school_profile_edit_page.h"
#include "features/school/presentation/school_profile_page.h"
#include "l10n/catalogues.h"
#include "support/event_loop.h"
#include "support/fake_backend.h"
#include "support/legibility/legibility.h"
#include "support/legibility/shown_text_list.h"
#include "support/screenshots/screenshot.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

// The value beside `label` on the page.
QString valueOf(const QWidget* page, const QString& label)
{
    // Rows are matched by the label's shown text, so callers pass the label from the catalogue of
    // the language in use.
    for (auto* row : page->findChildren<QWidget*>(u"profileRow"_s)) {
        const auto* name = row->findChild<QLabel*>(u"profileRowLabel"_s);
        if (name && name->text() == label)
            return row->findChild<QLabel*>(u"profileRowValue"_s)->text();
    }
    // Different from an empty string, so that a row which is absent cannot pass for a row whose
    // value is empty.
    return u"<none>"_s;
}

// The server's refusal of a write to a column the caller may not write, with its own texts.
constexpr const char* kRefusal = R"({"code":"42501","message":"permission denied for column accepts_org_programs )"
                                 R"(of relation school","details":"SQLSTATE 42501 UPDATE school SET ...","hint":null})";

// Whether `text` holds any of the server's own words of kRefusal.
bool holdsServerText(const QString& text)
{
    // The fragments come from the code, message, details and hint of kRefusal. The match is
    // case-sensitive, which matters for "UPDATE": the page's own "Could not update" must not count
    // as server text.
    for (const QString& raw : {u"42501"_s, u"permission denied"_s, u"accepts_org_programs"_s, u"relation"_s,
             u"SQLSTATE"_s, u"UPDATE"_s, u"null"_s})
        if (text.contains(raw))
            return true;
    return false;
}

} // namespace

// One database, one fake backend and one client serve all the tests. What a test may change,
// namely the school row, the request log and the PATCH status, is put back by init() before each
// test and each data row, so the tests do not depend on their order.
class TestSchoolProfile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::shared_ptr<local::Database> m_database;
    local::DatabaseHandle m_handle;
    local::ReadyFlag m_ready;
    std::unique_ptr<FakeBackend> m_backend;
    std::shared_ptr<session::BackendClient> m_client;
    // The body of each GET on the school. A PATCH does not change it, so a page opened later loads
    // the switch as on again, whatever an earlier test has written.
    QByteArray m_flag = R"([{"accepts_org_programs":true}])";
    // 204 is answered with an empty body, any other status with kRefusal as its body. Tests set
    // 403 for a refused write.
    int m_patchStatus = 204;

    // Writes the row through the applier, the way a synced row arrives, so an open page has to
    // notice the change by itself.
    void putSchool(const QString& json)
    {
        async::runTask(m_database->applierTransaction(
            [json](local::ApplierContext& context) { context.put(u"school"_s, u"SA"_s, json.toUtf8()); }));
    }

    // Providers for one page: the real SchoolRepository on the test's database, and the given
    // roles in place of a signed-in person's. Without a `client` the repository talks to the fake
    // backend. The result must outlive the pages attached to it.
    std::unique_ptr<state::ProviderScope> scope(QStringList roles, std::shared_ptr<session::BackendClient> client = {})
    {
        return std::make_unique<state::ProviderScope>(std::vector<state::Override> {
            school::schoolRepositoryProvider.overrideWithValue(
                std::make_shared<const school::SchoolRepository>(client ? client : m_client, m_handle, m_ready)),
            auth::activeRolesProvider.overrideWithValue(roles)});
    }

    // The editor of the sample school in a window of its own, `width` wide.
    static std::unique_ptr<QWidget> openEditor(state::ProviderScope& providers, int width)
    {
        // The editor gets its values from this view and not from the row in the database, so a
        // change to the row in init() does not change what these tests start from.
        school::SchoolView view;
        view.id = u"SA"_s;
        view.name = u"Lycée Bilingue de Bonabéri"_s;
        view.shortName = u"lbb"_s;
        view.city = u"Douala"_s;
        view.country = u"Cameroon"_s;
        view.principalName = u"Ada Mbarga"_s;
        view.principalPhone = u"+237 677 000 000"_s;
        auto page = std::make_unique<school::SchoolProfileEditPage>(view);
        // Attached before the page is shown, so that its providers are in place by the time it
        // first appears.
        providers.attach(page.get());
        page->resize(width, 860);
        page->show();
        // QVERIFY cannot be used here, as on failure it returns without a value from a function
        // that has to return the page. A warning is logged and the caller's own checks decide.
        if (!QTest::qWaitForWindowExposed(page.get()))
            qWarning("the editor's window is not exposed");
        testing::settle();
        return page;
    }

    // The sample school's profile page in a window of its own, 1000 wide.
    static std::unique_ptr<school::SchoolProfileView> openProfile(state::ProviderScope& providers)
    {
        // Unlike openEditor() this does not settle, so the tabs and the switch may still be
        // loading on return and callers have to wait for what they use.
        auto page = std::make_unique<school::SchoolProfileView>(u"SA"_s);
        providers.attach(page.get());
        page->resize(1000, 760);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get()))
            qWarning("the profile page's window is not exposed");
        return page;
    }

    // The page's GET goes to the same path, so the log is filtered by method to leave the writes
    // alone.
    QList<FakeBackend::Request> patches() const
    {
        QList<FakeBackend::Request> found;
        for (const auto& request : m_backend->requestsTo("/rest/v1/school")) {
            if (request.method == "PATCH")
                found.append(request);
        }
        return found;
    }

private Q_SLOTS:
    // Runs once, and the order counts: the database is ready before the handle and the ready flag
    // tell the repository so, and the backend exists before the client is given its address.
    void initTestCase()
    {
        kit_test::setUpTheme();
        m_database = std::make_shared<local::Database>(m_dir.filePath(u"local.db"_s));
        async::runTask(m_database->waitForReady());
        m_handle.assign(m_database);
        m_ready.set();
        m_backend = std::make_unique<FakeBackend>();
        // The session is kept in memory and tokens are not refreshed by themselves, so nothing is
        // stored between runs and no refresh request mixes with those under test.
        m_client = std::make_shared<session::BackendClient>(session::BackendConfig {m_backend->url(), u"anon"_s},
            std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
        async::runTask(m_client->initialize());
        // Both handlers capture `this` and read the members at the time of each request, so a test
        // can change m_patchStatus after they are registered, even with a page already open.
        m_backend->on("GET", "/rest/v1/school", [this](const auto&) { return FakeBackend::json(200, m_flag); });
        m_backend->on("PATCH", "/rest/v1/school", [this](const auto&) {
            return m_patchStatus == 204 ? FakeBackend::Reply {204, {}} : FakeBackend::json(m_patchStatus, kRefusal);
        });
    }
    void init()
    {
        // Emptied so that a count of patches() covers the current test or data row alone.
        m_backend->requests.clear();
        m_patchStatus = 204;
        // The blanks and gaps are deliberate input for the fallbacks: no school number, and an
        // empty phone, short name and principal's name. The categories use PostgreSQL's text form
        // of an array, which the page has to split.
        putSchool(uR"({"name":"Lycée de Bonabéri","verification_status":"pending","school_code":"LYB01",
            "type":"both","term_count":3,"categories":"{general,technical}","city":"Douala","country":"Cameroon",
            "phone":"","principal_name":"","principal_phone":"+237 677 000 000","short_name":""})"_s);
    }

    void showsTheRecord_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::newRow("en") << u"en"_s << false;
        QTest::newRow("fr") << u"fr"_s << false;
        QTest::newRow("en-dark") << u"en"_s << true;
        QTest::newRow("fr-dark") << u"fr"_s << true;
    }
    // Follows one page through three states of its row: pending when wide, verified with a short
    // name, then a new school number while narrow.
    void showsTheRecord()
    {
        QFETCH(QString, language);
        // The theme and the language are set before the page is built. As locals declared earlier,
        // they are also destroyed after it.
        const testing::RowTheme theme;
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const testing::ShownLanguage shown(language == u"fr");
        const auto& texts = widgets::uiTexts();
        const auto providers = scope({u"principal"_s});
        school::SchoolProfileView page(u"SA"_s);
        providers->attach(&page);
        page.resize(1000, 760);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // tabs() is null until the page has built them, so this wait has to come before the calls
        // through the pointer below.
        QTRY_VERIFY(page.tabs());
        QCOMPARE(page.tabs()->count(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(page.tabs()->widget(i)->objectName(), u"school-tab-"_s + QString::number(i));
        // The row has no school number, so the pending text stands in for it. Only this first
        // value is waited for; once it is there the row has loaded, and the others can be compared
        // at once.
        QTRY_COMPARE(valueOf(&page, texts.schoolProfileSchoolNumber()), texts.schoolProfilePending());
        QCOMPARE(valueOf(&page, texts.schoolProfileDomain()), texts.schoolProfilePending());
        // An empty short name gives the text for an automatic handle and not a half-built address.
        QCOMPARE(valueOf(&page, texts.schoolProfileEmailHandle()), texts.schoolProfileEmailHandleAuto());
        QCOMPARE(valueOf(&page, texts.schoolProfileCycles()), texts.schoolProfileCycleBoth());
        QCOMPARE(valueOf(&page, texts.schoolProfileLocation()), u"Douala, Cameroon"_s);
        // An empty school phone is shown as a dash, while the empty principal's name below stays
        // empty. The principal's phone, which is set in this row, does not replace the school's
        // here, as it does in the editor.
        QCOMPARE(valueOf(&page, texts.schoolProfileSchoolPhone()), u"-"_s);
        QCOMPARE(valueOf(&page, texts.schoolProfileCurrentPrincipal()), QString());
        // "{general,technical}" is split at the comma and joined again with a comma and a blank.
        QCOMPARE(valueOf(&page, texts.schoolProfileCategories()), u"general, technical"_s);
        QCOMPARE(page.findChild<QLabel*>(u"verificationBadgeText"_s)->text(), texts.schoolProfilePending());
        // The switch follows the server.
        QTRY_VERIFY(page.orgProgramsToggle()->control()->isEnabled());
        // Checked only after the wait for the enabled switch, because until the server has
        // answered the switch is disabled and its state says nothing about m_flag.
        QVERIFY(page.orgProgramsToggle()->control()->isChecked());
        QVERIFY(page.overviewInTwoColumns());
        testing::keepScreenshot(testing::grabWidget(&page), u"school_profile"_s, u"overview_"_s + tag);
        QUILLORA_VERIFY_LEGIBLE(&page, u"school profile, wide"_s);
        // A short name gives the handle; the row that syncs back changes the page.
        putSchool(uR"({"name":"Lycée de Bonabéri","verification_status":"verified","short_name":"lyb2024",
            "type":"college","school_number":"CM-0042"})"_s);
        // The handle is the short name followed by the domain. This row also has a school number
        // and another status, so the wait shows that an open page picks up a changed row.
        QTRY_COMPARE(valueOf(&page, texts.schoolProfileEmailHandle()), u"lyb2024.example.org"_s);
        page.resize(420, 800);
        // 420 is below the limit of 1000, and the layout changes only once the resize has been
        // handled, hence the wait.
        QTRY_VERIFY(!page.overviewInTwoColumns());
        // Only the number differs from the row before, CM-0043 for CM-0042, so the wait below
        // cannot be met by the old contents. It shows that the page still follows its row after
        // the layout has changed.
        putSchool(uR"({"name":"Lycée de Bonabéri","verification_status":"verified","short_name":"lyb2024",
            "type":"college","school_number":"CM-0043"})"_s);
        QTRY_COMPARE(valueOf(&page, texts.schoolProfileSchoolNumber()), u"CM-0043"_s);
        // The type "college" has no text of its own among the cycles and is shown as a dash,
        // unlike "both" above.
        QCOMPARE(valueOf(&page, texts.schoolProfileCycles()), u"-"_s);
        QCOMPARE(page.findChild<QLabel*>(u"verificationBadgeText"_s)->text(), texts.schoolProfileStatusVerified());
        testing::keepScreenshot(testing::grabWidget(&page), u"school_profile"_s, u"narrow_"_s + tag);
        QUILLORA_VERIFY_LEGIBLE(&page, u"school profile, narrow"_s);
    }

    // At 400 the four tabs stand within the bar (icons alone, their titles as tooltips, where the titles do not
    // fit), at 600 the header keeps its name, status and Edit legible; both languages.
    void headerAndTabsFitSmallWidths_data()
    {
        // The row names double as the names of the screenshots, so they must differ from one
        // another.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("french");
        QTest::newRow("400-en") << 400 << false;
        QTest::newRow("400-fr") << 400 << true;
        QTest::newRow("600-en") << 600 << false;
        QTest::newRow("600-fr") << 600 << true;
        QTest::newRow("800-fr") << 800 << true;
    }
    void headerAndTabsFitSmallWidths()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const testing::ShownLanguage shown(french);
        const auto providers = scope({u"principal"_s});
        school::SchoolProfileView page(u"SA"_s);
        providers->attach(&page);
        page.resize(width, 760);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(page.findChild<QWidget*>(u"profileCard"_s));
        // The button is visible only to some roles; the principal's role given above is what makes
        // this wait end.
        QTRY_VERIFY(page.editButton()->isVisible());
        const QTabBar* bar = page.tabs()->tabBar();
        QString outside;
        // Tabs that stick out are collected and not reported one at a time, so a failure lists
        // each of them with its left and right edge and the width of the bar.
        for (int i = 0; i < bar->count(); ++i) {
            // QRect::contains() with a rectangle asks for the whole of it, so a tab that is cut
            // off by a single pixel is reported.
            if (!bar->rect().contains(bar->tabRect(i)))
                outside += u"tab %1 at %2-%3 of %4; "_s.arg(i)
                               .arg(bar->tabRect(i).left())
                               .arg(bar->tabRect(i).right())
                               .arg(bar->width());
            // A tab without its title names it in its tooltip.
            QVERIFY(!bar->tabText(i).isEmpty() || !bar->tabToolTip(i).isEmpty());
        }
        testing::keepScreenshot(
            testing::grabWidget(&page), u"school_profile"_s, QString::fromLatin1(QTest::currentDataTag()));
        // Checked after the screenshot, so that a failure leaves a picture to look at.
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
        QUILLORA_VERIFY_LEGIBLE(&page, u"school profile"_s);
    }

    // Two columns from a window 1000 wide: the identity card with the switch under it, the profile card beside.
    void overviewColumns_data()
    {
        // The two widths stand on either side of the limit: 999 must still give one column and
        // 1000 already two.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("twoColumns");
        QTest::newRow("999") << 999 << false;
        QTest::newRow("1000") << 1000 << true;
    }
    void overviewColumns()
    {
        QFETCH(int, width);
        QFETCH(bool, twoColumns);
        const auto providers = scope({u"proprietor"_s});
        school::SchoolProfileView page(u"SA"_s);
        providers->attach(&page);
        page.resize(width, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(page.findChild<QWidget*>(u"profileCard"_s));
        QTRY_COMPARE(page.overviewInTwoColumns(), twoColumns);
        // The card exists before it has been laid out. Without a width, the edges compared below
        // would mean nothing.
        QTRY_VERIFY(page.findChild<QWidget*>(u"identityCard"_s)->width() > 0);
        const QWidget* identity = page.findChild<QWidget*>(u"identityCard"_s);
        const QWidget* profile = page.findChild<QWidget*>(u"profileCard"_s);
        const QWidget* toggle = page.orgProgramsToggle();
        // Holds in both arrangements, so it serves as the wait for the final positions. geometry()
        // is relative to the parent, so these comparisons rely on the cards and the switch sharing
        // one parent.
        QTRY_VERIFY(toggle->geometry().top() > identity->geometry().top());
        // The switch lies below the identity card and starts left of the profile card, which puts
        // it in the first column.
        if (twoColumns) {
            QVERIFY(profile->geometry().left() > identity->geometry().right());
            QVERIFY(toggle->geometry().top() > identity->geometry().bottom());
            QVERIFY(toggle->geometry().left() < profile->geometry().left());
        } else {
            // In one column the order is identity card, profile card, switch: the switch moves to
            // the end and does not stay under the identity card.
            QVERIFY(profile->geometry().top() > identity->geometry().bottom());
            QVERIFY(toggle->geometry().top() > profile->geometry().bottom());
        }
    }

    void switchWritesTheServer()
    {
        const auto providers = scope({u"principal"_s});
        const std::unique_ptr<school::SchoolProfileView> shown = openProfile(*providers);
        school::SchoolProfileView& page = *shown;
        // The switch is enabled once its value has come from the server; a click before that would
        // be ignored and no request would follow.
        QTRY_VERIFY(page.orgProgramsToggle() && page.orgProgramsToggle()->control()->isEnabled());
        QCheckBox* control = page.orgProgramsToggle()->control();
        // The server's value is true, so the first click turns the switch off and has to send
        // false.
        QTest::mouseClick(control, Qt::LeftButton);
        QTRY_COMPARE(patches().size(), 1);
        // The body holds this one column, so the write cannot overwrite other details of the
        // school with old values.
        QCOMPARE(patches().first().json(), (QJsonObject {{u"accepts_org_programs"_s, false}}));
        // The filter limits the PATCH to the row with this id; in PostgREST a PATCH without a
        // filter applies to each row the caller may write.
        QVERIFY(patches().first().target.contains("id=eq.SA"));
        // Waits for the first write to end, so that the next click meets an enabled switch.
        QTRY_VERIFY(control->isEnabled());
        QVERIFY(!control->isChecked());
        // A refused write keeps the old value and says why.
        m_patchStatus = 403;
        // This click asks for true. After the refusal the switch has to be back at false, the
        // value of the last write that succeeded, and not at the true it was loaded with.
        QTest::mouseClick(control, Qt::LeftButton);
        QTRY_VERIFY(widgets::transientMessageIn(&page).startsWith(u"Could not update: "_s));
        QTRY_VERIFY(control->isEnabled());
        QVERIFY(!control->isChecked());
    }

    void offlineSwitchStaysOff()
    {
        // A client whose server is not expected to answer, with the same kind of session as the
        // shared one. It is handed to scope() in place of m_client.
        const auto offline = std::make_shared<session::BackendClient>(
            session::BackendConfig {QUrl(u"http://127.0.0.1:9"_s), u"anon"_s},
            std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
        async::runTask(offline->initialize());
        const auto providers = scope({u"principal"_s}, offline);
        school::SchoolProfileView page(u"SA"_s);
        providers->attach(&page);
        page.resize(1000, 760);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(page.orgProgramsToggle());
        // A disabled switch is also the state before loading, so a QTRY check would pass at once.
        // Settling first gives the failed request time to enable or check the switch wrongly.
        quillora::testing::settle();
        QVERIFY(!page.orgProgramsToggle()->control()->isEnabled());
        QVERIFY(!page.orgProgramsToggle()->control()->isChecked());
        // The code comes from the row on the device, so the page stays readable although the
        // server cannot be reached.
        QCOMPARE(valueOf(&page, widgets::uiTexts().schoolProfileSchoolCode()), u"LYB01"_s);
    }

    // Uses two roles at once, neither of them a leader's: holding several roles must not add up to
    // the right to write.
    void onlyLeadersAreOfferedTheWrites()
    {
        const auto providers = scope({u"vice_principal"_s, u"teacher"_s});
        school::SchoolProfileView page(u"SA"_s);
        providers->attach(&page);
        page.resize(1000, 760);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The button is created for everyone and then hidden, so the test waits for it to exist
        // before asking whether it is visible.
        QTRY_VERIFY(page.editButton());
        QVERIFY(!page.editButton()->isVisible());
        QVERIFY(!page.orgProgramsToggle()->isVisible());
        // The cards still appear: these roles lose the writes and not the page itself.
        QTRY_VERIFY(page.findChild<QWidget*>(u"profileCard"_s));
    }

    // Rows with a `problem` must send nothing; rows without one must send exactly one PATCH. The
    // messages are the English texts.
    void editorChecksAndSendsOneUpdate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("problem"); // the message of the first refused field, empty when sent
        QTest::newRow("e-mail without a dot")
            << u"Lycée"_s << u"+237 1"_s << u"a@b"_s << QString() << u"Enter a valid email address"_s;
        QTest::newRow("e-mail with a blank")
            << u"Lycée"_s << u"+237 1"_s << u"a b@c.org"_s << QString() << u"Enter a valid email address"_s;
        // Two blanks count as an empty name, since the text is trimmed before it is checked.
        QTest::newRow("empty name") << u"  "_s << u"+237 1"_s << QString() << QString() << u"Required"_s;
        QTest::newRow("empty phone") << u"Lycée"_s << QString() << QString() << QString() << u"Required"_s;
        // An empty e-mail is allowed, unlike an empty phone. The name is sent trimmed as "Lycée
        // B", and a short name of blanks leaves its column out.
        QTest::newRow("empty e-mail, no short name")
            << u" Lycée B "_s << u"+237 1"_s << QString() << u"  "_s << QString();
        QTest::newRow("a short name") << u"Lycée B"_s << u"+237 1"_s << u"info@lyb.cm"_s << u"Lycée B 2"_s << QString();
    }
    void editorChecksAndSendsOneUpdate()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, email);
        QFETCH(QString, shortName);
        QFETCH(QString, problem);
        const auto providers = scope({u"principal"_s});
        school::SchoolView view;
        view.id = u"SA"_s;
        view.name = u"Lycée"_s;
        view.principalPhone = u"+237 677"_s;
        // Created with new because the page deletes itself after a successful save; a page on the
        // stack would be destroyed a second time. The QPointer turns null at that moment, which is
        // how the test sees it.
        auto* page = new school::SchoolProfileEditPage(view);
        const QPointer<school::SchoolProfileEditPage> guard(page);
        providers->attach(page);
        page->resize(1000, 760);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        using F = school::SchoolEditForm;
        // The principal's phone stands in for a missing school phone.
        QCOMPARE(page->form().field(F::phone)->text(), u"+237 677"_s);
        // Overwrites all four fields, so an empty phone in the row also removes the number that
        // the editor had filled in.
        page->form().field(F::name)->setText(name);
        page->form().field(F::phone)->setText(phone);
        page->form().field(F::email)->setText(email);
        page->form().field(F::shortName)->setText(shortName);
        auto* save = page->findChild<QPushButton*>(u"schoolEditSave"_s);
        // Clicked twice on purpose: the second click must not start another save, which the count
        // of one PATCH below confirms.
        QTest::mouseClick(save, Qt::LeftButton);
        QTest::mouseClick(save, Qt::LeftButton);
        if (!problem.isEmpty()) {
            // Gives a request sent by mistake time to arrive; without it the empty list would
            // prove nothing.
            quillora::testing::settle();
            QVERIFY(patches().isEmpty());
            bool shown = false;
            // The row names the message but not its field, so each field is searched for a visible
            // message with that text. A hidden one does not count.
            for (int f = 0; f < F::count; ++f)
                shown = shown
                    || (page->form().message(F::Field(f))->isVisible()
                        && page->form().message(F::Field(f))->text() == problem);
            QVERIFY(shown);
            // A refused form stays open and does not delete itself, so the test has to.
            delete page;
            return;
        }
        // From here on `page` points to a deleted object, so only the recorded request is used.
        QTRY_VERIFY(!guard);
        QCOMPARE(patches().size(), 1);
        const QJsonObject sent = patches().first().json();
        QStringList columns = sent.keys();
        // These nine columns are sent on each save, blank or not; short_name is the tenth and
        // comes only with a short name that is not blank.
        QStringList expected {u"address"_s, u"city"_s, u"country"_s, u"email"_s, u"name"_s, u"phone"_s,
            u"principal_name"_s, u"principal_phone"_s, u"region"_s};
        if (!shortName.trimmed().isEmpty())
            expected.append(u"short_name"_s);
        // QStringList compares by position and short_name was added at the end, so both lists are
        // put in the same order first.
        expected.sort();
        columns.sort();
        QCOMPARE(columns, expected);
        QCOMPARE(sent.value(u"name"_s).toString(), name.trimmed());
        // toString() gives an empty string for a missing key too, but the comparison of the
        // columns above has already shown that the key is there.
        QCOMPARE(sent.value(u"email"_s).toString(), email);
        // "Lycée B 2" becomes "lyceb2": lower case, without the é and the blanks. At six
        // characters it is under the limit of eight and is not cut.
        if (!shortName.trimmed().isEmpty())
            QCOMPARE(sent.value(u"short_name"_s).toString(), u"lyceb2"_s);
    }

    // The editor legible at both widths, in both languages and both themes.
    void theEditorIsLegible_data() { testing::addPageScreenshotRows(); }
    void theEditorIsLegible()
    {
        // The columns `width` and `french` are filled by addPageScreenshotRows(), so their names
        // and types have to match that helper.
        QFETCH(int, width);
        QFETCH(bool, french);
        const testing::RowTheme theme;
        const testing::ShownLanguage shown(french);
        const auto providers = scope({u"principal"_s});
        const std::unique_ptr<QWidget> page = openEditor(*providers, width);
        testing::keepScreenshot(testing::grabWidget(page.get()), u"school_profile"_s,
            u"editor-"_s + QString::fromLatin1(QTest::currentDataTag()));
        QUILLORA_VERIFY_LEGIBLE(page.get(), u"school profile editor"_s);
    }

    // The editor opened in the other language, then switched to the row's: the texts of the editor built in the
    // row's language, what was typed kept, and still legible.
    void theEditorFollowsALanguageSwitch_data() { testing::addPageScreenshotRows(); }
    void theEditorFollowsALanguageSwitch()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const testing::RowTheme theme;
        // Starts in the language the row does not ask for, so that each row makes a real switch: a
        // French row opens the editor in English.
        const testing::ShownLanguage before(!french);
        const auto providers = scope({u"principal"_s});
        const std::unique_ptr<QWidget> switched = openEditor(*providers, width);
        // openEditor() returns a plain QWidget, but it creates a SchoolProfileEditPage, so the
        // cast is valid.
        auto* edit = static_cast<school::SchoolProfileEditPage*>(switched.get());
        // Typed before the switch and different from the "Douala" of the sample, so a form
        // refilled from its view would be noticed.
        edit->form().field(school::SchoolEditForm::city)->setText(u"Buea"_s);
        // Changes the language while the first editor is open. The editor built next starts in the
        // new language and is the reference for the comparison.
        const testing::ShownLanguage after(french);
        const std::unique_ptr<QWidget> built = openEditor(*providers, width);
        // The reference gets the same city, or the two pages would differ in that field for a
        // reason that has nothing to do with language.
        static_cast<school::SchoolProfileEditPage*>(built.get())
            ->form()
            .field(school::SchoolEditForm::city)
            ->setText(u"Buea"_s);
        // Lets the open editor finish changing its texts before the two are compared.
        testing::settle();
        QUILLORA_VERIFY_SAME_TEXTS(switched.get(), built.get(), u"school profile editor"_s);
        QUILLORA_VERIFY_LEGIBLE(switched.get(), u"school profile editor after a language switch"_s);
    }

    // A refusal of the editor's save or of the programmes switch reads as the catalogue's text of a refused
    // right, in both languages: none of the server's own text reaches the screen (the log keeps it).
    void refusalsShowNoServerText_data()
    {
        QTest::addColumn<bool>("editor");
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("shown");
        // The English rows spell out the whole message; the French ones leave `shown` empty and
        // are held only to the two checks that work in either language.
        QTest::newRow("editor") << true << false
                                << u"Could not save the school profile: You do not have permission to do that. If "
                                   "you think you should, ask your school administrator."_s;
        QTest::newRow("editor, fr") << true << true << QString();
        QTest::newRow("programmes switch") << false << false
                                           << u"Could not update: You do not have permission to do that. If you "
                                              "think you should, ask your school administrator."_s;
        QTest::newRow("programmes switch, fr") << false << true << QString();
    }
    void refusalsShowNoServerText()
    {
        QFETCH(bool, editor);
        QFETCH(bool, french);
        QFETCH(QString, shown);
        const testing::ShownLanguage language(french);
        // Set after init() has put back 204, so the refusal lasts for this row alone.
        m_patchStatus = 403;
        const auto providers = scope({u"principal"_s});
        QString message;
        if (editor) {
            const std::unique_ptr<QWidget> page = openEditor(*providers, 1000);
            auto* edit = static_cast<school::SchoolProfileEditPage*>(page.get());
            edit->form().field(school::SchoolEditForm::city)->setText(u"Buea"_s);
            // Calls save() directly and not through the button, as the message is what counts
            // here.
            async::runTask(edit->save());
            // The assignment inside the condition keeps the text that ended the wait. It has to be
            // copied out, because the page is destroyed at the end of this block.
            QTRY_VERIFY(!(message = widgets::transientMessageIn(page.get())).isEmpty());
        } else {
            const std::unique_ptr<school::SchoolProfileView> page = openProfile(*providers);
            QTRY_VERIFY(page->orgProgramsToggle() && page->orgProgramsToggle()->control()->isEnabled());
            QTest::mouseClick(page->orgProgramsToggle()->control(), Qt::LeftButton);
            QTRY_VERIFY(!(message = widgets::transientMessageIn(page.get())).isEmpty());
        }
        QVERIFY2(!holdsServerText(message), qPrintable(message));
        // Read from the catalogue in the row's language, so the French rows check for the French
        // text.
        const QString refused = widgets::uiTexts().errorNotAllowed();
        QVERIFY2(message.contains(refused), qPrintable(message));
        if (!shown.isEmpty())
            QCOMPARE(message, shown);
    }

    // Goes through a refused save in the narrow editor: the message appears, the typed city stays,
    // and the page is ready for another try.
    void editorKeepsTheTextWhenRefused()
    {
        m_patchStatus = 403;
        const auto providers = scope({u"principal"_s});
        school::SchoolView view;
        view.id = u"SA"_s;
        view.name = u"Lycée"_s;
        view.phone = u"+237 1"_s;
        // Can live on the stack, unlike the page of a successful save, because a refusal leaves
        // the editor open and undeleted.
        school::SchoolProfileEditPage page(view);
        providers->attach(&page);
        page.resize(420, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // At a width of 420 the editor uses its mobile layout; waiting for it makes sure that this
        // is the form being filled in.
        QTRY_VERIFY(page.findChild<QWidget*>(u"schoolEditMobile"_s));
        page.form().field(school::SchoolEditForm::city)->setText(u"Buea"_s);
        async::runTask(page.save());
        QTRY_VERIFY(widgets::transientMessageIn(&page).startsWith(u"Could not save the school profile: "_s));
        QCOMPARE(page.form().field(school::SchoolEditForm::city)->text(), u"Buea"_s);
        // A page left busy after the failure would keep the user from saving again.
        QVERIFY(!page.isBusy());
        testing::keepScreenshot(testing::grabWidget(&page), u"school_profile"_s, u"editor_mobile_en"_s);
    }
};

// The pages are widgets and need a QApplication, which this macro creates in a build with Qt
// Widgets; the guiless variant would not do.
QTEST_MAIN(TestSchoolProfile)
#include "test_school_profile.moc"
