// The operator console's list frame, its paged reads against the server, the verification queue and the
// permanent deletion: what each status offers to each operator, what the decisions send and change on the server,
// what a deletion asks and sends and how its failures read, and the queue's legibility in both languages, wide and
// narrow, light and dark.
#include "core/async/run.h"
#include "core/async/run_task.h"
#include "core/product/product_service_client.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/session/session_store.h"
#include "core/state/provider_scope.h"
#include "core/theme/fonts.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/chip.h"
#include "core/widgets/snack_bar.h"
#include "db/database.h"
#include "features/console/data/platform_reads.h"
#include "features/console/domain/platform_actions.h"
#include "features/console/presentation/delete_permanently.h"
#include "features/console/presentation/platform_frame.h"
#include "features/console/presentation/verification_page.h"
#include "server.h"
#include "support/backend_fixture.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::console;
using backend::testing::BackendFixture;

namespace {

// Finds the first visible sheet below any top-level widget, or null when none is open. Hidden
// sheets are skipped, so a sheet that was dismissed but still exists does not count as open.
widgets::AppSheet* consoleSheet()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (auto* sheet : top->findChildren<widgets::AppSheet*>()) {
            if (sheet->isVisible())
                return sheet;
        }
    }
    return nullptr;
}

// Looks a widget up by object name in the sheet open at that moment. It gives null both when no
// sheet is open and when the open one lacks that name, so tests can poll it with QTRY_VERIFY until
// the next step of a dialog appears. Dereference the result directly only once an earlier wait has
// shown that the sheet is there.
template <typename W = QWidget> W* inSheet(const QString& name)
{
    widgets::AppSheet* sheet = consoleSheet();
    return sheet ? sheet->findChild<W*>(name) : nullptr;
}

// The product's service as the deletion sees it: the bodies sent and one answer for every call.
class RecordingService final : public product::ProductServiceClient {
public:
    // Replaced by the deletion test before the page is built, so a data row can play a failure as
    // easily as a success.
    product::ServiceAnswer answer {200, QJsonObject {{u"ok"_s, true}}};
    // Path and raw JSON bytes in call order. Bytes are kept instead of a parsed object so that key
    // order and absent keys are compared too.
    QList<std::pair<QString, QByteArray>> sent;

    // Neither this call nor get() is recorded, so a deletion sent through them would leave the
    // list empty and fail the count of sent requests.
    QCoro::Task<QJsonValue> post(QString, std::optional<QJsonObject>, std::optional<QString>) override
    {
        co_return QJsonValue();
    }
    QCoro::Task<QJsonValue> get(QString, std::optional<QString>) override { co_return QJsonValue(); }
    // Records before answering, so a request that gets a failure status still counts as sent.
    QCoro::Task<product::ServiceAnswer> postForAnswer(QString path, QByteArray json, std::optional<QString>) override
    {
        sent.append({path, json});
        co_return answer;
    }
};

} // namespace

// All tests share one server, started and seeded in initTestCase, while the window and its
// provider scope are built by showPage and dropped in cleanup. Qt runs the slots in declaration
// order and the queue test changes S1 and O1 on the server, so later tests meet the changed rows.
// A new test that needs the seeded statuses belongs before it or needs rows of its own.
class TestConsole : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void fetchAllRowsPagesTheTable_data();
    void fetchAllRowsPagesTheTable();
    void aCappedListSaysSo();
    void cardActionsFollowStatusAndRole_data();
    void cardActionsFollowStatusAndRole();
    void theTypedNameConfirms_data();
    void theTypedNameConfirms();
    void deletionAsksSendsAndTells_data();
    void deletionAsksSendsAndTells();
    void theQueueDecidesOnTheServer();
    void aMonitorSeesTheQueueAndDecidesNothing();
    void theQueueIsLegible_data();
    void theQueueIsLegible();

private:
    std::shared_ptr<session::BackendClient> signedIn(const std::string& actor);
    std::shared_ptr<session::BackendClient> signedOut();
    void showPage(std::shared_ptr<session::BackendClient> client,
        std::shared_ptr<product::ProductServiceClient> product, const QString& role, bool superAdmin,
        QSize size = {1200, 900});
    QWidget* card(const QString& objectName, const QString& idProperty, const QString& id) const;

    // Declared before the scope and the window, so it is destroyed after them and outlives the
    // page that talks to it.
    std::unique_ptr<BackendFixture> m_server;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    // Owned by the window through Qt parenting; valid from showPage until cleanup resets the
    // window.
    PlatformVerificationPage* m_page = nullptr;
    // Atomic because the server's handler increments it on a server thread while the test thread
    // resets and reads it.
    std::atomic<int> m_auditReads {0};
};

// Prepares what the tests share: fonts and theme, a seeded server, one account per role, and the
// counter of audit reads.
void TestConsole::initTestCase()
{
    theme::loadFonts(QStringLiteral(QUILLORA_TEST_ASSETS));
    theme::applyTheme(theme::ThemeMode::light);
    m_server = std::make_unique<BackendFixture>();
    // Covers the cases the queue has to tell apart: S1 is pending and owns both documents, S2 is
    // verified, S3 has no status at all, O1 is pending and O2 approved. The school names begin
    // with L, C and A, so the expected Z to A order differs from the order of the ids read
    // backwards.
    m_server->sql("INSERT INTO school (id, name, school_code, verification_status, city, region, country, owner_name, "
                  "principal_name, principal_phone, short_name) VALUES "
                  "('S1', 'Lycée Bilingue de Buea', 'LBB001', 'pending', 'Buea', 'South-West', 'Cameroon', "
                  "'Ebai Tabi', 'Ngozi Eyong', '677 000 111', 'lbb'), "
                  "('S2', 'Collège Zénith', 'CZ0002', 'verified', 'Douala', NULL, 'Cameroon', NULL, NULL, NULL, "
                  "'zenith'), ('S3', 'Alpha School', 'AS0003', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'alpha');"
                  "INSERT INTO school_document (id, school_id, category, doc_type, storage_path, original_name, "
                  "created_at) VALUES ('d1', 'S1', 'school', 'school_license', 'S1/papers/licence.pdf', "
                  "'licence.pdf', '2026-01-01T00:00:00Z'), ('d2', 'S1', 'principal', 'principal_id', "
                  "'S1/papers/id.pdf', 'id.pdf', '2026-01-02T00:00:00Z');"
                  "INSERT INTO organization (id, name, type, org_code, status, location) VALUES ('O1', 'Fondation "
                  "Espoir', 'ngo', 'ORG-1', 'pending', 'Yaoundé'), ('O2', 'Bourse Plus', 'company', 'ORG-2', "
                  "'approved', 'Douala');");
    // Each account takes three linked rows: the sign-up creates the auth user, person points to it
    // by its uid, and platform_user gives that person the role. The actor's name is also the key
    // signedIn uses later.
    for (const auto& [actor, role] : std::vector<std::pair<std::string, std::string>> {
             {"super", "super_admin"}, {"admin", "platform_admin"}, {"monitor", "monitor"}}) {
        const QJsonObject session = m_server->signUp(actor + "@console.test");
        m_server->sql("INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + actor + "', '"
            + BackendFixture::uid(session) + "', '" + actor + "'); INSERT INTO platform_user (person_id, role) VALUES "
            + "('p-" + actor + "', '" + role + "');");
    }
    // Counts requests on their way in and returns Unhandled, so the normal routes still answer
    // them. The path carries no query string, so every page of a paged read matches whatever its
    // range or order.
    m_server->backend().http().set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        if (request.path == "/rest/v1/audit_log")
            ++m_auditReads;
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

// Runs after each test and each data row, also after a failed one, so a sheet left open by a
// broken check cannot be found by the next test's consoleSheet().
void TestConsole::cleanup()
{
    // Sheets can be stacked, so this repeats until no visible one is left; it relies on dismiss()
    // hiding the sheet.
    while (widgets::AppSheet* sheet = consoleSheet())
        sheet->dismiss();
    // The window goes before the scope it was attached to, so the page's widgets are gone by the
    // time their providers are.
    m_window.reset();
    m_scope.reset();
}

// Builds a fresh client for one of the seeded actors. The session is held in memory, so one test's
// sign-in does not carry over to another, and automatic refresh is off so no token renewal runs in
// the background.
std::shared_ptr<session::BackendClient> TestConsole::signedIn(const std::string& actor)
{
    auto client = std::make_shared<session::BackendClient>(
        session::BackendConfig {
            QUrl(QString::fromStdString(m_server->backend().baseUrl())), QString::fromStdString(m_server->publicKey())},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
    // Both steps are run to completion here, so the caller gets a client that already has its
    // session. Initialization comes before the sign-in.
    async::runTask(client->initialize());
    async::runTask(
        client->auth().signInWithPassword(QString::fromStdString(actor + "@console.test"), u"secret-pass"_s));
    return client;
}

// The same configuration as signedIn but without initialization or sign-in, so the client has no
// session. The deletion test uses it for the row where nothing may be sent.
std::shared_ptr<session::BackendClient> TestConsole::signedOut()
{
    return std::make_shared<session::BackendClient>(
        session::BackendConfig {
            QUrl(QString::fromStdString(m_server->backend().baseUrl())), QString::fromStdString(m_server->publicKey())},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
}

// Builds the page under test in a new window, with the given client and service in place of the
// provided ones. The role and the super admin flag are passed to the page separately from the
// signed-in account, so callers must keep the three consistent.
void TestConsole::showPage(std::shared_ptr<session::BackendClient> client,
    std::shared_ptr<product::ProductServiceClient> product, const QString& role, bool superAdmin, QSize size)
{
    // Without a double, decisions go over HTTP to the fixture server, which lets the queue test
    // read their effect back.
    if (!product)
        product = std::make_shared<product::HttpProductServiceClient>(
            product::ProductServiceConfig {QUrl(QString::fromStdString(m_server->backend().baseUrl()))});
    std::vector<state::Override> overrides;
    overrides.push_back(session::backendClientProvider.overrideWithValue(std::move(client)));
    overrides.push_back(product::productServiceClientProvider.overrideWithValue(std::move(product)));
    m_scope = std::make_unique<state::ProviderScope>(std::move(overrides));
    m_window = std::make_unique<QWidget>();
    // Attached before the page is constructed, so the overrides are already in place when the page
    // first looks for its providers.
    m_scope->attach(m_window.get());
    m_window->resize(size);
    auto* column = new QVBoxLayout(m_window.get());
    column->setContentsMargins(0, 0, 0, 0);
    m_page = new PlatformVerificationPage(role, superAdmin, m_window.get());
    column->addWidget(m_page);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Finds a card by object name and by the record id kept in a dynamic property. A card hidden
// within the page is skipped, and null means no match, so the call can be polled. Look the card up
// again after a decision instead of keeping the old pointer, since the list may have been rebuilt.
QWidget* TestConsole::card(const QString& objectName, const QString& idProperty, const QString& id) const
{
    for (QWidget* found : m_page->findChildren<QWidget*>(objectName)) {
        if (found->property(idProperty.toLatin1().constData()).toString() == id && found->isVisibleTo(m_page))
            return found;
    }
    return nullptr;
}

// The counts show pages of 1000 and a stop after 20 of them. No rows still cost one request;
// exactly 1000 cost two, because a full page does not prove the end. 19,500 rows are 19 full pages
// and a short one of 500. 25,000 rows stop at 20 × 1000 = 20,000 and are reported as capped.
void TestConsole::fetchAllRowsPagesTheTable_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("read");
    QTest::addColumn<bool>("capped");
    QTest::newRow("none") << 0 << 1 << 0 << false;
    QTest::newRow("one full page") << 1000 << 2 << 1000 << false;
    QTest::newRow("19,500") << 19500 << 20 << 19500 << false;
    QTest::newRow("25,000") << 25000 << 20 << 20000 << true;
}

void TestConsole::fetchAllRowsPagesTheTable()
{
    QFETCH(int, rows);
    QFETCH(int, requests);
    QFETCH(int, read);
    QFETCH(bool, capped);
    // Replaces the whole audit log for each data row, so the counts do not depend on what ran
    // before.
    m_server->backend().database().write([&](backend::Connection& connection) {
        connection.exec("DELETE FROM audit_log");
        // The recursive query numbers the rows from 1; its WHERE clause leaves the first step
        // empty when zero rows are asked for, so none are inserted. The number is padded to five
        // digits in created_at because the column sorts as text: T00002 comes before T00010, which
        // unpadded digits would reverse.
        connection.exec("WITH RECURSIVE n(i) AS (SELECT 1 WHERE " + std::to_string(rows)
            + " > 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows)
            + ") INSERT INTO audit_log (id, action, created_at) SELECT 'a' || i, 'test', "
              "printf('2026-01-01T%05d', i) FROM n");
    });
    const auto client = signedIn("monitor");
    // Reset after the sign-in and right before the read, so that only requests made by
    // fetchAllRows are counted.
    m_auditReads = 0;
    const PlatformRows fetched
        = async::runTask(fetchAllRows(client, u"id, created_at"_s, u"created_at"_s, u"audit_log"_s));
    QCOMPARE(m_auditReads.load(), requests);
    QCOMPARE(int(fetched.rows.size()), read);
    QCOMPARE(fetched.capped, capped);
    if (read > 0) {
        // Newest first, without a row twice.
        QCOMPARE(rowText(fetched.rows.first(), u"id"_s), u"a%1"_s.arg(rows));
        // With 25,000 rows and 20,000 read, the last one is a5001: the cap drops the oldest rows.
        // Uncapped reads end at a1.
        QCOMPARE(rowText(fetched.rows.last(), u"id"_s), u"a%1"_s.arg(rows - read + 1));
    }
}

// Drives one section through its states without a page or a server. The order matters: the error
// and the empty state follow the capped rows, so a cap notice that outlived its list would fail
// here.
void TestConsole::aCappedListSaysSo()
{
    AsyncListSection section;
    section.showBody(new QLabel(u"rows"_s), true);
    QCOMPARE(section.state(), u"rows"_s);
    QCOMPARE(section.message(), u"Only the first 20000 rows are shown: the list stops there."_s);
    section.showError(u"permission denied"_s);
    QCOMPARE(section.message(), u"Could not load: permission denied"_s);
    section.showEmpty();
    QCOMPARE(section.message(), u"Nothing to show yet."_s);
}

// A monitor is offered nothing, and a super admin gets the platform admin's actions plus Delete.
// The statuses "in_review" and "closed" pin the fallback: any action for them is a plain approval,
// without Reject, Revoke or Suspend.
void TestConsole::cardActionsFollowStatusAndRole_data()
{
    QTest::addColumn<bool>("school");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("offered");
    struct Case {
        bool school;
        const char* status;
        const char* role;
        const char* offered;
    };
    // Offered in the card's order; "Verify"/"Approve" is the label of the school's verify button.
    const Case cases[] = {
        {true, "unverified", "platform_admin", "Verify"},
        {true, "pending", "platform_admin", "Reject Approve"},
        {true, "rejected", "platform_admin", "Verify"},
        {true, "verified", "platform_admin", "Revoke"},
        {true, "in_review", "platform_admin", "Approve"},
        {true, "pending", "monitor", ""},
        {true, "verified", "monitor", ""},
        {true, "pending", "super_admin", "Reject Approve Delete"},
        {true, "verified", "super_admin", "Revoke Delete"},
        {false, "pending", "platform_admin", "Reject Approve"},
        {false, "approved", "platform_admin", "Suspend"},
        {false, "rejected", "platform_admin", "Approve"},
        {false, "suspended", "platform_admin", "Approve"},
        {false, "closed", "platform_admin", "Approve"},
        {false, "pending", "monitor", ""},
        {false, "approved", "super_admin", "Suspend Delete"},
    };
    // Row names read like "school pending for monitor", so a failure names its case.
    for (const Case& c : cases)
        QTest::addRow("%s %s for %s", c.school ? "school" : "organization", c.status, c.role)
            << c.school << QString::fromLatin1(c.status) << QString::fromLatin1(c.role)
            << QString::fromLatin1(c.offered);
}

void TestConsole::cardActionsFollowStatusAndRole()
{
    QFETCH(bool, school);
    QFETCH(QString, status);
    QFETCH(QString, role);
    QFETCH(QString, offered);
    const bool superAdmin = role == u"super_admin";
    // Collects the labels in the order a card shows them, so the checks below must stay in that
    // order. A pending school for a super admin sets reject, verify and remove, which joins to
    // "Reject Approve Delete"; with no action the join gives the empty text expected for a
    // monitor.
    QStringList actions;
    if (school) {
        const SchoolCardActions a = schoolCardActions(status, role, superAdmin);
        if (a.revoke)
            actions << u"Revoke"_s;
        if (a.reject)
            actions << u"Reject"_s;
        // One button with two labels: a separate flag decides how it reads, so both the flag and
        // the action are checked.
        if (a.verify)
            actions << (a.verifyReadsApprove ? u"Approve"_s : u"Verify"_s);
        if (a.remove)
            actions << u"Delete"_s;
    } else {
        const OrganizationCardActions a = organizationCardActions(status, role, superAdmin);
        if (a.suspend)
            actions << u"Suspend"_s;
        if (a.reject)
            actions << u"Reject"_s;
        if (a.approve)
            actions << u"Approve"_s;
        if (a.remove)
            actions << u"Delete"_s;
    }
    QCOMPARE(actions.join(u' '), offered);
    // A missing status reads as the first one of its kind.
    QCOMPARE(schoolStatusOf({}), u"unverified"_s);
    // A JSON null has to count as missing just like an absent key, since a database NULL arrives
    // that way.
    QCOMPARE(organizationStatusOf({{u"status"_s, QJsonValue::Null}}), u"pending"_s);
}

// Only surrounding spaces are forgiven; case and accents must match. The last two rows keep a
// nameless record from being confirmed by an empty field, even though both sides are equal once
// trimmed.
void TestConsole::theTypedNameConfirms_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("confirms");
    QTest::newRow("exact") << u"Collège Zénith"_s << u"Collège Zénith"_s << true;
    QTest::newRow("spaces around") << u"  Collège Zénith "_s << u"Collège Zénith"_s << true;
    QTest::newRow("another case") << u"collège zénith"_s << u"Collège Zénith"_s << false;
    QTest::newRow("without accents") << u"College Zenith"_s << u"Collège Zénith"_s << false;
    QTest::newRow("empty for a nameless record") << u""_s << u""_s << false;
    QTest::newRow("blank for a nameless record") << u"   "_s << u" "_s << false;
}

void TestConsole::theTypedNameConfirms()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(bool, confirms);
    QCOMPARE(typedNameConfirms(typed, name), confirms);
}

// An empty body means that no request may be sent. The told column is the message shown at the
// end, which takes the server's error text when there is one and the HTTP status otherwise.
void TestConsole::deletionAsksSendsAndTells_data()
{
    QTest::addColumn<bool>("session");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonValue>("answer");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("told");
    const QJsonValue ok = QJsonObject {{u"ok"_s, true}};
    QTest::newRow("not verified: deleted without a name")
        << true << false << 200 << ok << QByteArray(R"({"kind":"school","id":"S9"})") << u"Old School was deleted."_s;
    QTest::newRow("verified: the trimmed name is sent")
        << true << true << 200 << ok << QByteArray(R"({"kind":"school","id":"S9","confirm_name":"Old School"})")
        << u"Old School was deleted."_s;
    // The 200 answer is there to prove it goes unused: without a session the deletion must stop
    // before the service is called.
    QTest::newRow("no session: nothing sent")
        << false << false << 200 << ok << QByteArray() << u"Not deleted: offline"_s;
    QTest::newRow("a server failure") << true << false << 500 << QJsonValue(QJsonValue::Null)
                                      << QByteArray(R"({"kind":"school","id":"S9"})") << u"Not deleted: HTTP 500"_s;
    QTest::newRow("the server's reason") << true << false << 403
                                         << QJsonValue(QJsonObject {{u"error"_s, u"forbidden"_s}})
                                         << QByteArray(R"({"kind":"school","id":"S9"})") << u"Not deleted: forbidden"_s;
    // The body says ok, yet the status alone decides: anything but 200 has to be told as a
    // failure.
    QTest::newRow("201 is not a deletion")
        << true << false << 201 << ok << QByteArray(R"({"kind":"school","id":"S9"})") << u"Not deleted: HTTP 201"_s;
}

// Plays the operator through the real sheets against the recording service. S9 is not in the
// seeded database and need not be, since the double gives the answer.
void TestConsole::deletionAsksSendsAndTells()
{
    QFETCH(bool, session);
    QFETCH(bool, verified);
    QFETCH(int, status);
    QFETCH(QJsonValue, answer);
    QFETCH(QByteArray, body);
    QFETCH(QString, told);
    auto service = std::make_shared<RecordingService>();
    service->answer = {status, answer};
    showPage(session ? signedIn("super") : signedOut(), service, u"super_admin"_s, true);
    // Stays empty until the deletion has finished, which keeps "still running" apart from a
    // finished deletion that returned false.
    std::optional<bool> deleted;
    // Started without waiting for its result: the deletion pauses at its sheets, and the clicks
    // that let it go on come from this function.
    async::run(
        [this, verified, &deleted]() -> QCoro::Task<> {
            QCoro::Task<bool> deleting
                = deletePermanently(m_page, verified, u"S9"_s, PlatformDeleteKind::school, u"Old School"_s);
            deleted = co_await std::move(deleting);
        },
        u"test deletion"_s);
    QPushButton* confirm = nullptr;
    QTRY_VERIFY((confirm = inSheet<QPushButton>(u"confirmAccept"_s)));
    // The first sheet's button tells which path follows: for an unverified school it is the final
    // step, for a verified one it leads on to typing the name.
    QCOMPARE(confirm->text(), verified ? u"Continue"_s : u"Delete permanently"_s);
    QCOMPARE(inSheet<QLabel>(u"appSheetTitle"_s)->text(), u"Delete Old School for good?"_s);
    QTest::mouseClick(confirm, Qt::LeftButton);
    if (verified) {
        QLineEdit* name = nullptr;
        QTRY_VERIFY((name = inSheet<QLineEdit>(u"pd-type-name"_s)));
        auto* remove = inSheet<QPushButton>(u"pd-type-confirm"_s);
        // The wrong case must leave the button disabled; the field is then cleared so the second
        // attempt does not append to the first.
        QTest::keyClicks(name, u"old school"_s);
        QVERIFY(!remove->isEnabled());
        name->clear();
        // The spaces typed here must not reach the server: the expected body carries the trimmed
        // "Old School".
        QTest::keyClicks(name, u"  Old School "_s);
        QVERIFY(remove->isEnabled());
        QTest::mouseClick(remove, Qt::LeftButton);
    }
    QTRY_VERIFY(deleted.has_value());
    // The row without a session has status 200 as well, so the session has to be part of the
    // expected result.
    QCOMPARE(*deleted, status == 200 && session);
    QCOMPARE(int(service->sent.size()), body.isEmpty() ? 0 : 1);
    if (!body.isEmpty()) {
        QCOMPARE(service->sent.first().first, u"/platform/delete"_s);
        QCOMPARE(service->sent.first().second, body);
    }
    // Polled, because the message may appear after the deletion has returned its result.
    QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), told);
}

// A platform admin verifies a pending school, returns none with a blank reason, and revokes a verified one: each
// change is the server's, and the card shows the actions of the new status.
void TestConsole::theQueueDecidesOnTheServer()
{
    showPage(signedIn("admin"), {}, u"platform_admin"_s, false);
    // The two sections have their own states, so both are awaited before any card is looked up.
    QTRY_COMPARE(m_page->schoolsSection()->state(), u"rows"_s);
    QTRY_COMPARE(m_page->organizationsSection()->state(), u"rows"_s);
    // The documents shown on their school's card.
    QWidget* pending = nullptr;
    // The card is looked up again at each try, and its documents are part of the condition because
    // the card alone does not show that they have arrived.
    QTRY_VERIFY((pending = card(u"platformSchoolCard"_s, u"schoolId"_s, u"S1"_s))
        && pending->findChild<QWidget*>(u"platformDocuments"_s));
    // Z to A, unnamed last.
    QStringList names;
    for (const QLabel* name : m_page->schoolsSection()->findChildren<QLabel*>(u"platformCardName"_s)) {
        if (name->isVisibleTo(m_page))
            names << name->text();
    }
    QCOMPARE(names, (QStringList {u"Lycée Bilingue de Buea"_s, u"Collège Zénith"_s, u"Alpha School"_s}));
    QStringList chips;
    for (const widgets::Chip* chip : pending->findChildren<widgets::Chip*>())
        chips << chip->label();
    // The stored types school_license and principal_id are shown with spaces in place of
    // underscores.
    QCOMPARE(chips, (QStringList {u"school license"_s, u"principal id"_s}));
    // A platform admin who is not a super admin gets no delete row at all.
    QVERIFY(!pending->findChild<QWidget*>(u"platformDeleteRow"_s));

    // A blank reason sends nothing.
    QTest::mouseClick(pending->findChild<QPushButton*>(u"platformReject"_s), Qt::LeftButton);
    QLineEdit* reason = nullptr;
    QTRY_VERIFY((reason = inSheet<QLineEdit>(u"platformReasonField"_s)));
    QTest::keyClicks(reason, u"   "_s);
    QTest::mouseClick(inSheet<QPushButton>(u"platformReasonConfirm"_s), Qt::LeftButton);
    QTRY_VERIFY(!consoleSheet());
    // Lets events still queued after the sheet closed run, so a decision wrongly triggered by the
    // blank reason gets its chance to start before the server is asked.
    QTest::qWait(0);
    // Asks the server instead of the page: no verification event for S1 means that no decision was
    // recorded.
    QCOMPARE(m_server
                 ->send("GET", "/rest/v1/school_verification_event?select=id&school_id=eq.S1", {},
                     BackendFixture::token(m_server->signIn("super@console.test")))
                 .array()
                 .size(),
        qsizetype(0));

    // Uses the card found earlier, which relies on the cancelled rejection having left the list as
    // it was.
    QTest::mouseClick(pending->findChild<QPushButton*>(u"platformVerify"_s), Qt::LeftButton);
    QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"School verified."_s);
    QWidget* verified = nullptr;
    // Waits for the Revoke button and not just for the card, since the old card with its former
    // actions may still be on show when the message appears.
    QTRY_VERIFY((verified = card(u"platformSchoolCard"_s, u"schoolId"_s, u"S1"_s))
        && verified->findChild<QPushButton*>(u"platformRevoke"_s));
    const QString token = QString::fromStdString(BackendFixture::token(m_server->signIn("super@console.test")));
    // Read with the super admin's own token, separately from the page's client, so the check does
    // not rest on what the page believes.
    const auto row = m_server->send(
        "GET", "/rest/v1/school?select=verification_status,school_number&id=eq.S1", {}, token.toStdString());
    QCOMPARE(row.array().at(0).toObject().value(u"verification_status"_s).toString(), u"verified"_s);
    // The seed gives S1 no school number, so a value here shows that verifying assigned one.
    QVERIFY(!row.array().at(0).toObject().value(u"school_number"_s).toString().isEmpty());

    QTest::mouseClick(verified->findChild<QPushButton*>(u"platformRevoke"_s), Qt::LeftButton);
    QTRY_VERIFY((reason = inSheet<QLineEdit>(u"platformReasonField"_s)));
    QTest::keyClicks(reason, u" Licence withdrawn "_s);
    QTest::mouseClick(inSheet<QPushButton>(u"platformReasonConfirm"_s), Qt::LeftButton);
    QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Verification withdrawn."_s);
    // Back to a Verify button: the revoked school can be verified again. The lookup is repeated
    // within the condition so that a missing card fails the try instead of being dereferenced.
    QTRY_VERIFY(card(u"platformSchoolCard"_s, u"schoolId"_s, u"S1"_s)
        && card(u"platformSchoolCard"_s, u"schoolId"_s, u"S1"_s)->findChild<QPushButton*>(u"platformVerify"_s));

    // An organisation's approval is written and read back.
    QWidget* organization = card(u"platformOrganizationCard"_s, u"organizationId"_s, u"O1"_s);
    QVERIFY(organization);
    QTest::mouseClick(organization->findChild<QPushButton*>(u"platformApprove"_s), Qt::LeftButton);
    QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Organization approved."_s);
    // Suspend is offered for approved organizations, so its appearance shows the list took up the
    // new status.
    QTRY_VERIFY(card(u"platformOrganizationCard"_s, u"organizationId"_s, u"O1"_s)
        && card(u"platformOrganizationCard"_s, u"organizationId"_s, u"O1"_s)
               ->findChild<QPushButton*>(u"platformSuspend"_s));
}

// Checks both sides of the restriction: the page offers a monitor no decision, and the server
// refuses one that is sent regardless.
void TestConsole::aMonitorSeesTheQueueAndDecidesNothing()
{
    showPage(signedIn("monitor"), {}, u"monitor"_s, false);
    // Without these waits the search for buttons would pass on a page that has not loaded its
    // cards yet.
    QTRY_COMPARE(m_page->schoolsSection()->state(), u"rows"_s);
    QTRY_COMPARE(m_page->organizationsSection()->state(), u"rows"_s);
    // The buttons must not exist at all: findChildren also returns hidden widgets, so merely
    // hiding them would fail.
    for (const char* action : {"platformVerify", "platformReject", "platformRevoke", "platformApprove",
             "platformSuspend", "platformDeleteRow"})
        QVERIFY2(m_page->findChildren<QWidget*>(QString::fromLatin1(action)).isEmpty(), action);
    // The documents stay visible to a monitor, which also shows that the cards were really filled
    // when the buttons were found missing.
    QVERIFY(!m_page->findChildren<widgets::Chip*>().isEmpty());
    // Sent by hand, the monitor's decision is refused.
    const auto refused = m_server->send("POST", "/schools/verify", R"({"school_id":"S3"})",
        BackendFixture::token(m_server->signIn("monitor@console.test")));
    QCOMPARE(refused.status, 403);
}

void TestConsole::theQueueIsLegible_data()
{
    testing::addPageScreenshotRows();
}

void TestConsole::theQueueIsLegible()
{
    QFETCH(int, width);
    QFETCH(bool, french);
    // The theme and the language are set before showPage, so the page is built in them, and both
    // objects live until the end of the test.
    const testing::RowTheme theme;
    const testing::ShownLanguage language(french);
    // Shown as a super admin, whose cards carry the most actions and so put the most strain on a
    // narrow layout.
    showPage(signedIn("super"), {}, u"super_admin"_s, true, {width, 900});
    QTRY_COMPARE(m_page->schoolsSection()->state(), u"rows"_s);
    QTRY_COMPARE(m_page->organizationsSection()->state(), u"rows"_s);
    // The document chips can come after the rows, and a picture taken before them would leave
    // their text unchecked.
    QTRY_VERIFY(!m_page->findChildren<widgets::Chip*>().isEmpty());
    const QString row = QString::fromLatin1(QTest::currentDataTag());
    // Kept before the legibility check, so a failing row still leaves its picture to look at. The
    // data tag in the name keeps the rows from overwriting one another.
    testing::keepScreenshot(testing::grabWidget(m_window.get()), u"console"_s, u"verification-"_s + row);
    QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"verification queue "_s + row);
}

// Supplies main() with the application object the widgets need. The moc file has to be included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestConsole)
#include "test_console.moc"
