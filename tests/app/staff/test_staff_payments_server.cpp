// Staff payments meet the server: each step is taken only by its roles and from its starting status (a payment
// rejected on one device cannot be marked paid from another's stale copy, and the pay page says so), an approved
// amount cannot be changed, and only the devices of the roles that see pay receive payments.
#include "support/sync_devices.h"

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/snack_bar.h"
#include "data/local/power_sync_db.h"
#include "data/sync/supabase_connector.h"
#include "features/auth/presentation/current_person.h"
#include "features/staff/data/staff_payment_repository.h"
#include "features/staff/presentation/staff_payments_page.h"

#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using sync::testing::Server;

namespace {

using sync::testing::signedInClient;
using sync::testing::valueOf;

// One user's device: its local database, signed in, with the payments over it.
struct Device {
    // The initializers run in the order the members are declared, not the order written here, so
    // the temporary directory already exists when the database path is built inside it.
    Device(Server& server, const QString& actor)
        : client(signedInClient(server, actor + u"@school.local"_s))
        , database(std::make_shared<local::Database>(dir.filePath(u"local.db"_s)))
    {
        // The handle receives the database only after waitForReady has finished, and the ready
        // flag is set last, so whoever sees the flag set also finds a usable database behind the
        // handle.
        async::runTask(database->waitForReady());
        handle.assign(database);
        ready.set();
    }

    // Runs statements without queueing them for upload, as rows the device received.
    void seed(const QString& sql)
    {
        // A write to a synced table also lands in ps_crud, PowerSync's queue of local changes. The
        // queue is emptied as a whole, so seeding must come before the step under test; afterwards
        // it would throw that step's own upload away.
        async::runTask(database->execute(sql));
        async::runTask(database->execute(u"DELETE FROM ps_crud"_s));
    }
    // Sends the queued writes in one direct call, with no sync connection running. A test thus
    // decides when the server hears of a step, and can change the local copy first and look at the
    // server only after this returns.
    void upload()
    {
        sync::SupabaseConnector connector(*client, QUrl());
        async::runTask(connector.uploadData(*database));
    }
    // Each recorded refusal becomes table:code:message, and group_concat puts commas between
    // several. Without any refusal the query yields NULL, which the tests expect to read as an
    // empty string.
    QString failures()
    {
        return valueOf(
            *database, u"SELECT group_concat(table_name || ':' || code || ':' || message) FROM sync_failure"_s);
    }

    // Declaration order matters here: the repository refers to the handle and the flag, so both
    // come before it, and the directory comes first so that it is removed only after the database
    // file's owner is gone.
    QTemporaryDir dir;
    std::shared_ptr<session::BackendClient> client;
    std::shared_ptr<local::Database> database;
    local::DatabaseHandle handle;
    local::ReadyFlag ready;
    staff::StaffPaymentRepository payments {handle, ready};
};

// The same row serves the server and the device. Because both sides use the id pay1, a change made
// on the device reaches the server's row even when the two were given different statuses.
QString paymentRow(const QString& status)
{
    return u"INSERT INTO staff_payment (id, school_id, person_id, amount, period, status, version) VALUES "
           "('pay1', 'SA', 'p-teacher', 150000, 'July', '%1', 0)"_s.arg(status);
}

// School A with a teacher (paid 150000), its principal, a vice-principal and the accountant, each with an account.
void seedSchool(Server& server)
{
    // Each person's id is "p-" plus the account's short name, the same rule by which the tests
    // derive the caller's id from the actor. The vice-principal is therefore "vice" as account and
    // person, but vice_principal as role.
    std::string people;
    for (const char* role : {"teacher", "principal", "vice", "accountant"}) {
        // The account has to exist before the person is written, because the uid returned here
        // goes into auth_user_id, which ties the signed-in user to that person.
        const auto [token, uid] = server.signUp(std::string(role) + "@school.local");
        people += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(role) + "', '" + uid
            + "', '" + role + "');";
    }
    // The script inserts persons and school first, then the roles and the employment that refer to
    // them by id.
    server.sql(people
        + "INSERT INTO school (id, name, school_code) VALUES ('SA', 'School A', 'AAAAAA');"
          "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
          " ('r1', 'SA', 'p-teacher', 'teacher', 1), ('r2', 'SA', 'p-principal', 'principal', 1),"
          " ('r3', 'SA', 'p-vice', 'vice_principal', 1), ('r4', 'SA', 'p-accountant', 'accountant', 1);"
          "INSERT INTO staff_employment (id, school_id, person_id, base_salary) VALUES"
          " ('e1', 'SA', 'p-teacher', 150000);");
}

} // namespace

// The cases share one server with its accounts and roles, while each builds its own Device. Local
// rows, queued writes and recorded refusals therefore never pass from one case to the next; only
// the server's payments need clearing.
class TestStaffPaymentsServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        theme::applyTheme(theme::ThemeMode::light);
        m_server = std::make_unique<Server>();
        seedSchool(*m_server);
    }
    // Qt Test calls this before every test function and every data row, so the server queries
    // below can do without a WHERE clause: the only payment they can meet is the current case's.
    void init() { m_server->sql("DELETE FROM staff_payment"); }

    // Where onServer and onDevice differ, the device acts on a stale copy. The two refusal codes
    // are PostgreSQL's: 42501 for a missing privilege, 23514 for a violated check.
    void stepsFollowTheRolesAndTheStartingStatus_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("onServer"); // the payment's status there; empty: none
        QTest::addColumn<QString>("onDevice"); // its status as the device last received it
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("after"); // its status on the server afterwards; empty: none
        QTest::addColumn<QString>("refused"); // the recorded refusal's code, empty: none
        QTest::newRow("the accountant requests")
            << u"accountant"_s << QString() << QString() << u"request"_s << u"requested"_s << QString();
        QTest::newRow("the principal requests")
            << u"principal"_s << QString() << QString() << u"request"_s << u"requested"_s << QString();
        QTest::newRow("a vice-principal requests")
            << u"vice"_s << QString() << QString() << u"request"_s << QString() << u"42501"_s;
        QTest::newRow("a teacher requests")
            << u"teacher"_s << QString() << QString() << u"request"_s << QString() << u"42501"_s;
        QTest::newRow("the principal approves")
            << u"principal"_s << u"requested"_s << u"requested"_s << u"approve"_s << u"approved"_s << QString();
        QTest::newRow("the principal rejects")
            << u"principal"_s << u"requested"_s << u"requested"_s << u"reject"_s << u"rejected"_s << QString();
        QTest::newRow("the accountant approves")
            << u"accountant"_s << u"requested"_s << u"requested"_s << u"approve"_s << u"requested"_s << u"42501"_s;
        QTest::newRow("a vice-principal approves")
            << u"vice"_s << u"requested"_s << u"requested"_s << u"approve"_s << u"requested"_s << u"42501"_s;
        QTest::newRow("the accountant pays")
            << u"accountant"_s << u"approved"_s << u"approved"_s << u"pay"_s << u"paid"_s << QString();
        QTest::newRow("a vice-principal pays")
            << u"vice"_s << u"approved"_s << u"approved"_s << u"pay"_s << u"approved"_s << u"42501"_s;
        // The device still sees approved, so marking the payment paid succeeds locally. The server
        // holds rejected, refuses the upload with 23514 and keeps its status.
        QTest::newRow("paying what another device rejected")
            << u"accountant"_s << u"rejected"_s << u"approved"_s << u"pay"_s << u"rejected"_s << u"23514"_s;
        QTest::newRow("approving what another device rejected")
            << u"principal"_s << u"rejected"_s << u"requested"_s << u"approve"_s << u"rejected"_s << u"23514"_s;
        QTest::newRow("rejecting what is paid")
            << u"principal"_s << u"paid"_s << u"requested"_s << u"reject"_s << u"paid"_s << u"23514"_s;
        // The accountant may pay this very row, yet may not alter its amount: the refusal is
        // 42501, and both the status and the 150000 must survive.
        QTest::newRow("raising an approved amount")
            << u"accountant"_s << u"approved"_s << u"approved"_s << u"amount"_s << u"approved"_s << u"42501"_s;
    }
    void stepsFollowTheRolesAndTheStartingStatus()
    {
        QFETCH(QString, actor);
        QFETCH(QString, onServer);
        QFETCH(QString, onDevice);
        QFETCH(QString, step);
        QFETCH(QString, after);
        QFETCH(QString, refused);
        // The request cases leave both statuses empty, so neither side has a payment and the step
        // itself creates it.
        if (!onServer.isEmpty())
            m_server->sql(paymentRow(onServer).toStdString());
        Device device(*m_server, actor);
        if (!onDevice.isEmpty())
            device.seed(paymentRow(onDevice));
        const std::optional<QString> me = u"p-"_s + actor;
        // The local steps must succeed even in the rows that end in a refusal: QVERIFY demands
        // true from decide and markPaid for a vice-principal too. Any refusal found later thus
        // comes from the upload, not from the repository.
        if (step == u"request")
            async::runTask(device.payments.request(u"SA"_s, u"p-teacher"_s, 150000, u" July "_s, {}, me));
        else if (step == u"approve" || step == u"reject")
            QVERIFY(async::runTask(device.payments.decide(u"pay1"_s, step == u"approve", me)));
        else if (step == u"pay")
            QVERIFY(async::runTask(device.payments.markPaid(u"pay1"_s, u"cash"_s, u" "_s, me)));
        else
            async::runTask(device.database->execute(u"UPDATE staff_payment SET amount = 1500000 WHERE id = 'pay1'"_s));
        device.upload();

        // With one payment group_concat gives just its status, and with none it gives NULL,
        // matching an empty "after". A second payment would show as "requested,requested" and
        // fail.
        QCOMPARE(QString::fromStdString(m_server->scalar("SELECT group_concat(status) FROM staff_payment")), after);
        // Guards the amount apart from the status: had the raw update to 1500000 gone through, the
        // status would still read approved and only this comparison would notice.
        QCOMPARE(QString::fromStdString(m_server->scalar("SELECT MAX(amount) FROM staff_payment")),
            after.isEmpty() ? QString() : u"150000"_s);
        const QString failures = device.failures();
        // Only table and code are compared here, since the message after them differs by refusal;
        // an expected success must leave no failure at all.
        QVERIFY2(refused.isEmpty() ? failures.isEmpty() : failures.startsWith(u"staff_payment:"_s + refused),
            qPrintable(failures));
        // For a wrong starting status the message carries the server's status, not the device's.
        // Paying a payment rejected elsewhere gives "staff_payment:23514:payment_status:rejected".
        if (refused == u"23514")
            QCOMPARE(failures, u"staff_payment:23514:payment_status:"_s + onServer);
        // Only the accountant's successful payment gets here, hence the fixed p-accountant. The
        // blank reference must arrive as NULL; without COALESCE that NULL would turn the whole
        // concatenated string into NULL.
        if (step == u"pay" && refused.isEmpty()) {
            QCOMPARE(QString::fromStdString(m_server->scalar("SELECT paid_by || ':' || method || ':' || "
                                                             "COALESCE(reference, 'NULL') FROM staff_payment")),
                u"p-accountant:cash:NULL"_s);
        }
    }

    // Who took a step is the caller; nobody deletes a payment.
    void stepsNameTheCallerAndPaymentsStay()
    {
        m_server->sql(paymentRow(u"requested"_s).toStdString());
        Device device(*m_server, u"principal"_s);
        device.seed(paymentRow(u"requested"_s));
        // The principal is signed in but names the accountant as the one who decides. The device
        // accepts this, and the server must refuse it although a principal may approve.
        QVERIFY(async::runTask(device.payments.decide(u"pay1"_s, true, u"p-accountant"_s)));
        device.upload();
        QCOMPARE(m_server->scalar("SELECT status FROM staff_payment"), std::string("requested"));
        QVERIFY(device.failures().startsWith(u"staff_payment:42501"_s));

        // The deletion empties the local table and is queued like any other write; the count
        // afterwards shows that the server kept its row.
        async::runTask(device.database->execute(u"DELETE FROM staff_payment"_s));
        device.upload();
        QCOMPARE(m_server->scalar("SELECT COUNT(*) FROM staff_payment"), std::string("1"));
    }

    // The teacher is the person being paid and still receives nothing. The vice-principal receives
    // the row although the step table refuses that role every step: seeing pay and acting on it
    // are separate rights.
    void onlyPayRolesReceivePayments_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<int>("rows");
        QTest::newRow("teacher") << u"teacher"_s << 0;
        QTest::newRow("vice-principal") << u"vice"_s << 1;
        QTest::newRow("accountant") << u"accountant"_s << 1;
    }
    void onlyPayRolesReceivePayments()
    {
        QFETCH(QString, actor);
        QFETCH(int, rows);
        // A server of its own, so that the other cases' payments leave nothing in its log.
        Server server;
        seedSchool(server);
        server.sql(paymentRow(u"requested"_s).toStdString());
        Device device(server, actor);
        // Nothing is seeded on this device, so its rows can come only from the sync. The
        // connection is declared after the device and so is destroyed before the database it uses.
        sync::SyncConnection connection(*device.database);
        async::runTask(connection.connect(std::make_shared<sync::SupabaseConnector>(*device.client, server.url()),
            sync::testing::quickSyncOptions(device.dir.path())));
        // The school's employments reach every member of staff: once they are here, so is what else comes.
        QTRY_VERIFY_WITH_TIMEOUT(connection.status().hasSynced(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(
            valueOf(*device.database, u"SELECT COUNT(*) FROM staff_employment"_s).toInt() >= 1, 20000);
        // The teacher's expected 0 proves something only after the waits above; on a database that
        // had received nothing yet it would pass at once.
        QCOMPARE(valueOf(*device.database, u"SELECT COUNT(*) FROM staff_payment"_s).toInt(), rows);
        async::runTask(connection.disconnect());
    }

    // The accountant's device still holds a payment as approved that the principal rejected meanwhile: marking
    // it paid is refused by the server, and the pay page says so.
    void thePageTellsOfAStepAnotherDeviceOvertook()
    {
        m_server->sql(paymentRow(u"rejected"_s).toStdString());
        Device device(*m_server, u"accountant"_s);
        // The server knows this person as "teacher", so the name in the expected message can come
        // only from this local row.
        device.seed(u"INSERT INTO person (id, full_name) VALUES ('p-teacher', 'Tina Teacher')"_s);
        device.seed(paymentRow(u"approved"_s));
        // The page is handed no database, only its parent window, so the device's one is put
        // behind the shared handle, again before the ready flag is set.
        local::powerSyncDb.assign(device.database);
        local::powerSyncReady.set();
        {
            std::vector<state::Override> overrides;
            overrides.push_back(auth::activeSchoolIdProvider.overrideWithValue(std::optional(u"SA"_s)));
            overrides.push_back(auth::activeRolesProvider.overrideWithValue(QStringList {u"accountant"_s}));
            overrides.push_back(auth::currentPersonIdProvider.overrideWithValue(
                state::AsyncValue<std::optional<QString>>::data(std::optional(u"p-accountant"_s))));
            // The scope is declared before the window, so the window and its page are destroyed
            // first and never outlive the providers they read.
            state::ProviderScope scope(std::move(overrides));
            QWidget window;
            scope.attach(&window);
            window.resize(1100, 800);
            auto* page = new staff::StaffPaymentsPage(&window);
            page->resize(window.size());
            window.show();
            QPushButton* pay = nullptr;
            QTRY_VERIFY((pay = page->findChild<QPushButton*>(u"payMarkPaid"_s)) != nullptr);
            QTest::mouseClick(pay, Qt::LeftButton);
            QPushButton* confirm = nullptr;
            // The search starts at the window, so the sheet is found even when it is not a child
            // of the page.
            QTRY_VERIFY((confirm = window.findChild<QPushButton*>(u"sheetConfirm"_s)) != nullptr);
            QTest::mouseClick(confirm, Qt::LeftButton);
            // The upload has to wait for the local write, or the queue could still be empty. The
            // device shows paid here while the server still holds rejected.
            QTRY_COMPARE(valueOf(*device.database, u"SELECT status FROM staff_payment"_s), u"paid"_s);
            device.upload();
            QCOMPARE(m_server->scalar("SELECT status FROM staff_payment"), std::string("rejected"));
            QTRY_COMPARE(widgets::transientMessageIn(&window),
                u"The payment to Tina Teacher was changed on another device (now: Rejected), so your change was not "
                "saved."_s);
        }
        // The handle and flag are shared by the whole process, so they are cleared once the block
        // above has destroyed the page, and before the device and its database go.
        local::powerSyncDb.resetForTesting();
        local::powerSyncReady.resetForTesting();
    }

private:
    std::unique_ptr<Server> m_server;
};

// Starts a QApplication, which the page test needs for its widgets.
QTEST_MAIN(TestStaffPaymentsServer)
#include "test_staff_payments_server.moc"
