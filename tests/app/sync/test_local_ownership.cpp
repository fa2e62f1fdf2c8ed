// Who owns the device's data: a fresh file is cleared and purged before its first user connects, the same user
// keeps their data, another user's sign-in empties it first, and a clear that fails hands nothing over.
#include "core/async/run.h"
#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "data/sync/local_ownership.h"

#include "support/backend_fixture.h"
#include "support/event_loop.h"

#include "server.h"

#include <QTest>

#include <utility>

using namespace Qt::StringLiterals;
using namespace quillora;
using backend::testing::BackendFixture;

// Drives ownership runs against an in-process server and reads the outcome from the local file:
// the user_id row in app_meta, the table contents and a count of purges. The server and its two
// users are created once, while init() gives each test a new client, session store and directory.
// A sign-in goes through the client and the run it sets off continues in the background, so the
// tests poll before they compare. The connection, the database and the ownership state are global
// to the process, so cleanup() has to reset them between tests.
class TestLocalOwnership : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void ownerChangesEmptyTheFile();
    void failedClearRecordsNoOwner();
    void userChangingDuringTheCheckIsCheckedAgain();

private:
    QString value(const QString& sql);
    void signIn(const QString& email);
    void signOut();
    sync::OpenOptions options() const;

    std::unique_ptr<BackendFixture> m_server;
    std::unique_ptr<session::BackendClient> m_client;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Server-assigned auth ids under the short names "a" and "b", which is what the owner row is
    // compared with.
    std::map<QString, QString> m_uids;
    // Counts runs of the "media cache" purge, and init() sets it back to 0 for each test.
    int m_mediaPurges = 0;
};

void TestLocalOwnership::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    std::string people;
    for (const char* who : {"a", "b"}) {
        const auto session = m_server->signUp(std::string(who) + "@owner.local");
        m_uids[QString::fromLatin1(who)] = QString::fromStdString(BackendFixture::uid(session));
        people += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p" + std::string(who) + "', '"
            + BackendFixture::uid(session) + "', '" + who + "');";
    }
    // Both users teach at the same school, so the arrival of m0 shows a finished download for
    // either of them.
    m_server->sql(people
        + "INSERT INTO school (id, name) VALUES ('SA', 'A');"
          "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
          " ('ra', 'SA', 'pa', 'teacher', 1), ('rb', 'SA', 'pb', 'teacher', 1);"
          "INSERT INTO mark (id, school_id, score) VALUES ('m0', 'SA', 10);");
}

void TestLocalOwnership::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Each test gets an empty in-memory session store, so it starts signed out whatever the
    // previous test did.
    m_client = std::make_unique<session::BackendClient>(
        session::BackendConfig {
            QUrl(QString::fromStdString(m_server->backend().baseUrl())), QString::fromStdString(m_server->publicKey())},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
    async::runTask(m_client->initialize());
    m_mediaPurges = 0;
    // The co_return after the throw makes the lambda a coroutine. Without it the exception would
    // leave the call itself instead of being carried by the task.
    sync::registerLocalPurge(u"broken"_s, []() -> QCoro::Task<> {
        throw std::runtime_error("disk gone");
        co_return;
    });
    sync::registerLocalPurge(u"media cache"_s, [this]() -> QCoro::Task<> {
        ++m_mediaPurges;
        co_return;
    });
}

void TestLocalOwnership::cleanup()
{
    // The connection goes down first because it was opened with a reference to m_client. The
    // directory goes last, since deleting it removes the database file that powerSyncDb works on.
    async::runTask(sync::powerSyncConnection().disconnect());
    sync::resetOwnershipForTesting();
    m_client.reset();
    local::powerSyncDb.resetForTesting();
    local::powerSyncReady.resetForTesting();
    m_dir.reset();
}

// Backoffs of 50 to 200 ms leave room for several reconnects within the 5 and 10 second limits the
// tests wait for.
sync::OpenOptions TestLocalOwnership::options() const
{
    sync::OpenOptions open;
    open.path = m_dir->filePath(u"quillora.db"_s);
    open.sync.waitSeconds = 1;
    open.sync.minBackoff = std::chrono::milliseconds(50);
    open.sync.maxBackoff = std::chrono::milliseconds(200);
    return open;
}

// Gives the first column of the first row as text, so a score of 10 compares as "10". No row and a
// NULL both read as empty.
QString TestLocalOwnership::value(const QString& sql)
{
    const auto rows = async::runTask(local::powerSyncDb->getAll(sql));
    return rows.isEmpty() ? QString() : rows.front().value(0).toString();
}

void TestLocalOwnership::signIn(const QString& email)
{
    async::runTask(m_client->auth().signInWithPassword(email, u"secret-pass"_s));
}

// The connection closes some time after the sign-out itself, so this waits until it is neither
// connected nor connecting. A failed check ends only this helper, and the calling test goes on.
void TestLocalOwnership::signOut()
{
    async::runTask(m_client->auth().signOut());
    QVERIFY(QTest::qWaitFor(
        [] {
            return !sync::powerSyncConnection().status().connected && !sync::powerSyncConnection().status().connecting;
        },
        5000));
}

void TestLocalOwnership::ownerChangesEmptyTheFile()
{
    const QString owner = u"SELECT v FROM app_meta WHERE k = 'user_id'"_s;
    // A fresh file with a restored session: cleared, purged (a failing purge does not stop the rest), owned, synced.
    signIn(u"a@owner.local"_s);
    // The session already exists here, so opening includes the ownership run: owner and purge
    // count are compared without waiting. Only the download of m0 is polled.
    async::runTask(sync::openPowerSyncDatabase(*m_client, options()));
    QVERIFY(local::powerSyncReady);
    QCOMPARE(value(owner), m_uids[u"a"_s]);
    QCOMPARE(m_mediaPurges, 1);
    QVERIFY(QTest::qWaitFor([this] { return value(u"SELECT score FROM mark WHERE id = 'm0'"_s) == u"10"_s; }, 10000));

    // The same user again: nothing is cleared.
    signOut();
    // Signing out alone removes nothing, so the row is still there for the same user's return.
    QCOMPARE(value(u"SELECT COUNT(*) FROM mark"_s), u"1"_s);
    signIn(u"a@owner.local"_s);
    QVERIFY(QTest::qWaitFor([] { return sync::powerSyncConnection().status().connected; }, 10000));
    QCOMPARE(m_mediaPurges, 1);
    QCOMPARE(value(u"SELECT COUNT(*) FROM mark"_s), u"1"_s);

    // Another user after a sign-out: the previous user's rows and queued writes go, failures stay on record.
    signOut();
    // Written while nobody is signed in, so it stays queued under the first user's ownership.
    async::runTask(local::powerSyncDb->execute(u"INSERT INTO mark (id, school_id, score) VALUES ('q1', 'SA', 1)"_s));
    async::runTask(local::powerSyncDb->execute(
        u"INSERT INTO sync_failure (id, table_name, op, row_id, code, message, detail, payload, at) VALUES ('f', "
        "'mark', 'UpdateType.put', 'x', '42501', 'no', 'null', '', '2025-01-01T00:00:00.000Z')"_s));
    signIn(u"b@owner.local"_s);
    // A second sign-in event while the run is under way is dropped.
    async::run(sync::guardedConnect(), u"second sign-in"_s);
    // The owner row is the signal to wait for: once it names b, the emptied tables can be read
    // directly.
    QVERIFY(QTest::qWaitFor([&] { return value(owner) == m_uids[u"b"_s]; }, 10000));
    // One purge came from a's first opening and one from the change to b.
    QCOMPARE(m_mediaPurges, 2);
    QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);
    QCOMPARE(value(u"SELECT COUNT(*) FROM mark WHERE id = 'q1'"_s), u"0"_s);
    QCOMPARE(value(u"SELECT COUNT(*) FROM sync_failure"_s), u"1"_s);
    QVERIFY(QTest::qWaitFor([this] { return value(u"SELECT score FROM mark WHERE id = 'm0'"_s) == u"10"_s; }, 10000));
    // Asks the server as b, after b's download has come in, to show that a's queued write was not
    // uploaded under b's session.
    QCOMPARE(m_server
                 ->send("GET", "/rest/v1/mark?select=id&id=eq.q1", {},
                     BackendFixture::token(m_server->signIn("b@owner.local")))
                 .array()
                 .size(),
        0);
}

void TestLocalOwnership::failedClearRecordsNoOwner()
{
    // Nobody is signed in yet, so the file opens without an ownership run and the failing handler
    // can be in place before the first one.
    async::runTask(sync::openPowerSyncDatabase(*m_client, options()));
    bool refused = false;
    // The flag is set before the throw, so it shows that the handler was reached, not that the run
    // has ended.
    local::powerSyncDb->setDisconnectHandler([&refused]() -> QCoro::Task<> {
        refused = true;
        throw std::runtime_error("locked");
        co_return;
    });
    signIn(u"a@owner.local"_s);
    // The run ends where the clearing failed.
    QVERIFY(QTest::qWaitFor([&] { return refused; }, 10000));
    // The checks below expect things not to have happened, so the rest of the run gets time to
    // unfold first.
    quillora::testing::settle();
    QCOMPARE(value(u"SELECT COUNT(*) FROM app_meta WHERE k = 'user_id'"_s), u"0"_s);
    QCOMPARE(m_mediaPurges, 0);
    QVERIFY(!sync::powerSyncConnection().status().connected && !sync::powerSyncConnection().status().connecting);

    // The next sign-in tries again.
    local::powerSyncDb->setDisconnectHandler({});
    signOut();
    signIn(u"a@owner.local"_s);
    QVERIFY(QTest::qWaitFor(
        [this] { return value(u"SELECT v FROM app_meta WHERE k = 'user_id'"_s) == m_uids[u"a"_s]; }, 10000));
    QVERIFY(QTest::qWaitFor([] { return sync::powerSyncConnection().status().connected; }, 10000));
}

void TestLocalOwnership::userChangingDuringTheCheckIsCheckedAgain()
{
    // Another user signs in while the first one's file is being emptied: that sign-in is not run on its own, so
    // the run under way must not record the first user as the owner of the second one's rows.
    bool switched = false;
    sync::registerLocalPurge(u"switch"_s, [this, &switched]() -> QCoro::Task<> {
        // On the first pass exchange() returns false and b signs in from inside the purge. On the
        // next pass it returns true and the purge does nothing, so the switch happens once.
        if (std::exchange(switched, true))
            co_return;
        co_await m_client->auth().signInWithPassword(u"b@owner.local"_s, u"secret-pass"_s);
    });
    signIn(u"a@owner.local"_s);
    async::runTask(sync::openPowerSyncDatabase(*m_client, options()));
    QVERIFY(switched);
    QVERIFY(QTest::qWaitFor([] { return sync::powerSyncConnection().status().connected; }, 10000));
    QCOMPARE(value(u"SELECT v FROM app_meta WHERE k = 'user_id'"_s), m_uids[u"b"_s]);
    // The file was purged once for a and once more when the check was repeated for b.
    QCOMPARE(m_mediaPurges, 2);
}

// The class is declared in this source file, so its moc output has to be included below.
QTEST_GUILESS_MAIN(TestLocalOwnership)
#include "test_local_ownership.moc"
