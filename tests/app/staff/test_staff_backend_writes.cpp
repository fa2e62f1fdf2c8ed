// The staff register meets the server: role writes that the caller may not make are refused when the device
// uploads them and land in the device's record of refused writes, and after a sync only the devices of roles
// that see pay hold salaries.
#include "support/sync_devices.h"

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "data/local/power_sync_db.h"
#include "data/sync/supabase_connector.h"
#include "features/staff/data/staff_repository.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using sync::testing::Server;

namespace {

using sync::testing::signedInClient;
using sync::testing::valueOf;

// One user's device: its local database, signed in, with the staff register over it.
struct Device {
    Device(Server& server, const QString& actor)
        : client(signedInClient(server, actor + u"@school.local"_s))
        , database(std::make_shared<local::Database>(dir.filePath(u"local.db"_s)))
    {
        async::runTask(database->waitForReady());
        handle.assign(database);
        ready.set();
    }

    QTemporaryDir dir;
    std::shared_ptr<session::BackendClient> client;
    std::shared_ptr<local::Database> database;
    local::DatabaseHandle handle;
    local::ReadyFlag ready;
    staff::StaffRepository repository {handle, ready};
};

} // namespace

class TestStaffBackendWrites : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<Server>();
        std::string people;
        for (const char* role : {"teacher", "principal", "vice", "accountant"}) {
            const auto [token, uid] = m_server->signUp(std::string(role) + "@school.local");
            people += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(role) + "', '" + uid
                + "', '" + role + "');";
        }
        m_server->sql(people
            + "INSERT INTO person (id, full_name) VALUES ('p-new', 'New');"
              "INSERT INTO school (id, name, school_code) VALUES ('SA', 'School A', 'AAAAAA');"
              "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
              " ('r1', 'SA', 'p-teacher', 'teacher', 1), ('r2', 'SA', 'p-principal', 'principal', 1),"
              " ('r3', 'SA', 'p-vice', 'vice_principal', 1), ('r4', 'SA', 'p-accountant', 'accountant', 1),"
              " ('r5', 'SA', 'p-new', 'teacher', 1);"
              "INSERT INTO staff_employment (id, school_id, person_id, base_salary, staff_code) VALUES"
              " ('e1', 'SA', 'p-teacher', 100000, 'AAAAAA-STF-001'), ('e2', 'SA', 'p-accountant', 200000, "
              "'AAAAAA-STF-002'), ('e3', 'SA', 'p-new', 50000, 'AAAAAA-STF-003');");
    }

    void roleGrantsAboveTheCallersAreRefused_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("person");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a teacher makes themselves principal")
            << u"teacher"_s << u"p-teacher"_s << u"principal"_s << false;
        QTest::newRow("a vice-principal names a proprietor") << u"vice"_s << u"p-new"_s << u"proprietor"_s << false;
        QTest::newRow("a vice-principal makes a class master") << u"vice"_s << u"p-new"_s << u"class_master"_s << true;
        QTest::newRow("the principal makes a head of department") << u"principal"_s << u"p-new"_s << u"hod"_s << true;
    }
    void roleGrantsAboveTheCallersAreRefused()
    {
        QFETCH(QString, actor);
        QFETCH(QString, person);
        QFETCH(QString, role);
        QFETCH(bool, accepted);
        Device device(*m_server, actor);
        async::runTask(device.repository.setRole(u"SA"_s, person, role, true));
        sync::SupabaseConnector connector(*device.client, QUrl());
        async::runTask(connector.uploadData(*device.database));

        const std::string held = m_server->scalar("SELECT COUNT(*) FROM role_assignment WHERE person_id = '"
            + person.toStdString() + "' AND role = '" + role.toStdString() + "' AND is_active = 1");
        QCOMPARE(held, std::string(accepted ? "1" : "0"));
        QCOMPARE(valueOf(*device.database, u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);
        QCOMPARE(valueOf(*device.database, u"SELECT group_concat(table_name || ':' || code) FROM sync_failure"_s),
            accepted ? QString() : u"role_assignment:42501"_s);
    }

    // A salary written by a user who may not see pay never reaches the server.
    void salaryWritesNeedAPayRole()
    {
        Device device(*m_server, u"teacher"_s);
        async::runTask(device.repository.addStaffRecord(
            u"SA"_s, u"Paid Somebody"_s, QString(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1.0));
        sync::SupabaseConnector connector(*device.client, QUrl());
        async::runTask(connector.uploadData(*device.database));
        QCOMPARE(m_server->scalar("SELECT COUNT(*) FROM staff_employment se JOIN person p ON p.id = se.person_id WHERE "
                                  "p.full_name = 'Paid Somebody'"),
            std::string("0"));
        QCOMPARE(valueOf(*device.database, u"SELECT group_concat(table_name || ':' || code) FROM sync_failure"_s),
            u"staff_employment:42501"_s);
    }

    void onlyPayRolesReceiveSalaries_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("salaries");
        QTest::newRow("teacher") << u"teacher"_s << u"e1=,e2=,e3="_s;
        QTest::newRow("accountant") << u"accountant"_s << u"e1=100000.0,e2=200000.0,e3=50000.0"_s;
    }
    void onlyPayRolesReceiveSalaries()
    {
        QFETCH(QString, actor);
        QFETCH(QString, salaries);
        Device device(*m_server, actor);
        sync::SyncConnection connection(*device.database);
        const auto connector = std::make_shared<sync::SupabaseConnector>(*device.client, m_server->url());
        sync::SyncOptions options;
        options.clientId = device.dir.path();
        options.waitSeconds = 1;
        options.minBackoff = std::chrono::milliseconds(50);
        options.maxBackoff = std::chrono::milliseconds(200);
        async::runTask(connection.connect(connector, options));
        const QString query = u"SELECT group_concat(id || '=' || COALESCE(base_salary, ''), ',') FROM (SELECT id, "
                              "base_salary FROM staff_employment WHERE id IN ('e1', 'e2', 'e3') ORDER BY id)"_s;
        QTRY_VERIFY_WITH_TIMEOUT(valueOf(*device.database, query).count(u'=') == 3, 10000);
        QCOMPARE(valueOf(*device.database, query), salaries);
        QCOMPARE(valueOf(*device.database, u"SELECT staff_code FROM staff_employment WHERE id = 'e1'"_s),
            u"AAAAAA-STF-001"_s);
        async::runTask(connection.disconnect());
    }

private:
    std::unique_ptr<Server> m_server;
};

QTEST_GUILESS_MAIN(TestStaffBackendWrites)
#include "test_staff_backend_writes.moc"
