// Sync under faults, all in-process: the server dies while a pull answer is on its way and while an upload
// transaction is half sent, the device dies while it applies a batch. After the restart both sides agree:
// every row is there once, nothing half-done was published.
#include "support/sync_devices.h"

#include "core/async/run_task.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace quillora;
using sync::testing::Device;
using sync::testing::DeviceOptions;
using sync::testing::Server;
using sync::testing::SyncFailures;

namespace {

constexpr int markCount = 1500;

// Passes bytes between devices and the server. cutNextAnswer() lets the server's next bytes through only in
// part and then drops the connection, as a server that dies while it sends an answer does; setOnline(false)
// drops every connection and refuses new ones, as a device that lost its network sees it.
class CuttingProxy : public QObject {
public:
    explicit CuttingProxy(int targetPort)
        : m_target(quint16(targetPort))
    {
        m_listener.listen(QHostAddress::LocalHost);
        QObject::connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            while (auto* client = m_listener.nextPendingConnection()) {
                ++m_connections;
                if (m_online) {
                    pipe(client);
                } else {
                    ++m_refused;
                    client->abort();
                    client->deleteLater();
                }
            }
        });
    }

    QUrl url() const { return QUrl(u"http://127.0.0.1:%1"_s.arg(m_listener.serverPort())); }
    void cutNextAnswer(qint64 keptBytes) { m_keep = keptBytes; }
    int cuts() const { return m_cuts; }
    // The connections devices opened, passed on or refused.
    int connections() const { return m_connections; }
    // The connections refused while offline.
    int refused() const { return m_refused; }
    // The bytes of the server's answers passed on so far.
    qint64 passed() const { return m_passed; }
    void setOnline(bool online)
    {
        m_online = online;
        if (!online) {
            for (auto* client : findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly))
                client->abort();
        }
    }

private:
    void pipe(QTcpSocket* client)
    {
        client->setParent(this);
        auto* server = new QTcpSocket(client);
        server->connectToHost(QHostAddress::LocalHost, m_target);
        const auto drop = [client] {
            client->abort();
            client->deleteLater();
        };
        QObject::connect(
            client, &QTcpSocket::readyRead, server, [client, server] { server->write(client->readAll()); });
        QObject::connect(
            server, &QTcpSocket::connected, server, [client, server] { server->write(client->readAll()); });
        QObject::connect(server, &QTcpSocket::readyRead, client, [this, client, server, drop] {
            const QByteArray data = server->readAll();
            m_passed += data.size();
            if (m_keep < 0) {
                client->write(data);
                return;
            }
            const qint64 kept = std::min<qint64>(m_keep, data.size());
            client->write(data.left(kept));
            m_keep -= kept;
            if (m_keep > 0)
                return;
            client->flush();
            m_keep = -1;
            ++m_cuts;
            drop();
        });
        QObject::connect(server, &QTcpSocket::errorOccurred, client, drop);
        QObject::connect(server, &QTcpSocket::disconnected, client, drop);
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }

    QTcpServer m_listener;
    quint16 m_target;
    qint64 m_keep = -1;
    int m_cuts = 0;
    int m_connections = 0;
    int m_refused = 0;
    qint64 m_passed = 0;
    bool m_online = true;
};

} // namespace

class TestSyncFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void serverDiesWhileAPullAnswerIsSent();
    void serverDiesInTheMiddleOfAnUploadTransaction();
    void deviceDiesWhileApplyingABatch();
    void networkLostHalfWayThroughAFirstSync();
    void backSoonAfterTheServerAnswersAgain();
    void firstSyncRightAfterABulkWriteEndsWithEveryRow();

private:
    // The device holds exactly the server's marks of the school, each once, published.
    void verifyConverged(Device& device);

    std::unique_ptr<Server> m_server;
    QString m_token;
};

void TestSyncFaults::initTestCase()
{
    m_server = std::make_unique<Server>();
    const auto [token, uid] = m_server->signUp("t@faults.local");
    m_token = token;
    m_server->sql("INSERT INTO person (id, auth_user_id, full_name) VALUES ('pt', '" + uid
        + "', 'T');"
          "INSERT INTO school (id, name) VALUES ('SA', 'School A');"
          "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r1', 'SA', 'pt', "
          "'teacher', 1);"
          "INSERT INTO student (id, school_id, first_name) VALUES ('s1', 'SA', 'Ada');"
          // The marks' sheet: a test of a subject the teacher teaches.
          "INSERT INTO subject (id, school_id, name) VALUES ('sub', 'SA', 'Maths');INSERT INTO subject_offering (id, "
          "school_id, subject_id) VALUES ('o1', 'SA', 'sub');INSERT INTO assessment (id, school_id, "
          "subject_offering_id, kind, max_score) VALUES ('as1', 'SA', 'o1', 'test', 100);"
          "INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('tt', 'SA', 'pt', 'sub');"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
        + std::to_string(markCount)
        + ") INSERT INTO mark (id, school_id, assessment_id, student_id, score) SELECT 'f' || i, 'SA', 'as1', 's1', "
          "i % 20 FROM n;");
}

void TestSyncFaults::verifyConverged(Device& device)
{
    QString expected;
    QVERIFY(QTest::qWaitFor(
        [&] {
            expected = QString::fromStdString(m_server->scalar("SELECT COUNT(*) FROM mark WHERE school_id = 'SA'"));
            // Published (nothing left to rebuild), and what was downloaded is the server's state.
            return device.synced() && device.value(u"SELECT COUNT(*) FROM ps_crud"_s) == u"0"_s
                && device.value(u"SELECT COUNT(*) FROM qs_touched"_s) == u"0"_s
                && device.value(u"SELECT COUNT(*) FROM qs_row WHERE tbl = 'mark'"_s) == expected;
        },
        20000));
    QCOMPARE(device.value(u"SELECT COUNT(*) FROM mark"_s), expected);
    QCOMPARE(device.value(u"SELECT COUNT(*) FROM mark m WHERE NOT EXISTS (SELECT 1 FROM qs_row r WHERE r.tbl = "
                          "'mark' AND r.row_id = m.id)"_s),
        u"0"_s);
    QCOMPARE(device.value(u"PRAGMA integrity_check"_s), u"ok"_s);
}

void TestSyncFaults::serverDiesWhileAPullAnswerIsSent()
{
    CuttingProxy proxy(m_server->port());
    Device device(*m_server, m_token, DeviceOptions {.via = proxy.url(), .limit = 20});
    // About 300 marks have come.
    QVERIFY(QTest::qWaitFor([&] { return proxy.passed() >= 40000; }, 10000));
    proxy.cutNextAnswer(1000);
    QVERIFY(QTest::qWaitFor([&] { return proxy.cuts() == 1; }, 10000));
    const int opened = proxy.connections();
    m_server->stop();
    // The device has given the cut answer up once it pulls again, on a new connection.
    QVERIFY(
        QTest::qWaitFor([&] { return !device.connection->status().connected && proxy.connections() > opened; }, 10000));
    // A cut answer is no checkpoint: nothing of the half download reached the app's tables.
    QVERIFY(!device.synced());
    QCOMPARE(device.value(u"SELECT COUNT(*) FROM mark"_s), u"0"_s);
    m_server->start();
    verifyConverged(device);
}

void TestSyncFaults::serverDiesInTheMiddleOfAnUploadTransaction()
{
    Device device(*m_server, m_token);
    QVERIFY(QTest::qWaitFor([&] { return device.synced(); }, 20000));
    SyncFailures failures(u"sync upload"_s);
    device.connector->afterSend = [this](int sent) {
        if (sent == 1)
            m_server->stop();
    };
    async::runTask(device.database->writeTransaction([](local::WriteContext& context) -> QCoro::Task<> {
        for (const auto& id : {u"u1"_s, u"u2"_s, u"u3"_s}) {
            const local::Params values {id};
            co_await context.execute(
                u"INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES (?, 'SA', 'as1', 's1', 5)"_s,
                values);
        }
    }));
    QVERIFY(QTest::qWaitFor([&] { return !m_server->running() && failures.count >= 1; }, 10000));
    // The server took the first write only; the transaction stays queued as a whole.
    QCOMPARE(device.value(u"SELECT COUNT(*) FROM ps_crud"_s), u"3"_s);
    device.connector->afterSend = nullptr;
    m_server->start();
    QCOMPARE(m_server->scalar("SELECT COUNT(*) FROM mark WHERE id IN ('u1', 'u2', 'u3')"), std::string("1"));
    verifyConverged(device);
    // Sent again in full; the repeated first write changed nothing.
    QVERIFY(device.connector->sent >= 4);
    QCOMPARE(m_server->scalar("SELECT COUNT(*) FROM mark WHERE id IN ('u1', 'u2', 'u3')"), std::string("3"));
    QCOMPARE(device.value(u"SELECT COUNT(*) FROM mark WHERE id IN ('u1', 'u2', 'u3')"_s), u"3"_s);
}

void TestSyncFaults::deviceDiesWhileApplyingABatch()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"device.db"_s);
    // The file fails every batch that reaches the 700th mark, as a device that loses power there does: the
    // batch's transaction never commits. (An index whose expression cannot be worked out for that row: the
    // applier's connection fires no trigger.)
    const auto crashAt = [](local::ApplierContext& context) {
        context.execute(u"CREATE INDEX power_lost ON qs_row (json('power lost')) WHERE row_id = 'f700'"_s);
    };
    const auto restore = [](local::ApplierContext& context) { context.execute(u"DROP INDEX power_lost"_s); };
    {
        SyncFailures failures(u"sync download"_s);
        Device device(*m_server, m_token, DeviceOptions {.file = file, .limit = 100});
        async::runTask(device.database->applierTransaction(crashAt));
        QVERIFY(QTest::qWaitFor([&] { return failures.count >= 2; }, 20000));
        QVERIFY(!device.synced());
        QCOMPARE(device.value(u"SELECT COUNT(*) FROM mark"_s), u"0"_s);
        QCOMPARE(device.value(u"SELECT COUNT(*) FROM qs_row WHERE row_id = 'f700'"_s), u"0"_s);
        // The device is abandoned here, its download retrying the failing batch.
    }
    Device device(*m_server, m_token, DeviceOptions {.file = file, .limit = 100});
    async::runTask(device.database->applierTransaction(restore));
    verifyConverged(device);
}

void TestSyncFaults::networkLostHalfWayThroughAFirstSync()
{
    CuttingProxy proxy(m_server->port());
    Device device(*m_server, m_token, DeviceOptions {.via = proxy.url(), .limit = 50});
    const QString expected
        = QString::fromStdString(m_server->scalar("SELECT COUNT(*) FROM mark WHERE school_id = 'SA'"));
    // What the device shows of the school, looked at all along: nothing, or all of it.
    QStringList seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        const QString shown = device.value(u"SELECT COUNT(*) FROM mark"_s);
        if (shown != u"0"_s && shown != expected && !seen.contains(shown))
            seen.append(shown);
    });
    watch.start(5);
    QVERIFY(QTest::qWaitFor([&] { return proxy.passed() >= 60000; }, 10000));
    proxy.setOnline(false);
    // The device has given the broken pull up once it tries again and is refused.
    QVERIFY(QTest::qWaitFor([&] { return proxy.refused() >= 1; }, 10000));
    QVERIFY(!device.synced());
    QCOMPARE(device.value(u"SELECT COUNT(*) FROM mark"_s), u"0"_s);
    QCOMPARE(device.value(u"SELECT COUNT(*) FROM qs_row WHERE tbl = 'mark'"_s), u"0"_s);
    proxy.setOnline(true);
    verifyConverged(device);
    watch.stop();
    QCOMPARE(seen, QStringList());
}

// While no server answers, the device tries again every few hundred milliseconds, whatever the back-off of
// answered failures has reached: the connection (and the "Reconnecting" band's end) follows within one try.
void TestSyncFaults::backSoonAfterTheServerAnswersAgain()
{
    using namespace std::chrono_literals;
    CuttingProxy proxy(m_server->port());
    Device device(*m_server, m_token, DeviceOptions {.via = proxy.url(), .minBackoff = 1000ms, .maxBackoff = 30000ms});
    QVERIFY(QTest::qWaitFor([&] { return device.synced() && device.connection->status().connected; }, 20000));
    proxy.setOnline(false);
    // A doubling back-off from one second would take seven seconds for these.
    QVERIFY(QTest::qWaitFor([&] { return proxy.refused() >= 4; }, 4000));
    QVERIFY(!device.connection->status().connected);
    QVERIFY(device.connection->status().connecting);
    QElapsedTimer since;
    since.start();
    proxy.setOnline(true);
    QVERIFY(QTest::qWaitFor([&] { return device.connection->status().connected; }, 5000));
    QVERIFY2(since.elapsed() < 1500, qPrintable(u"connected again after %1 ms"_s.arg(since.elapsed())));
}

// 20,000 pupils in one write: where the log takes a write's rows in after it committed (PostgreSQL), it is still
// taking them in while a device's first sync runs. The device says it holds the server's rows only once it holds
// every one of them.
void TestSyncFaults::firstSyncRightAfterABulkWriteEndsWithEveryRow()
{
    m_server->sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) INSERT INTO "
                  "student (id, school_id, first_name) SELECT 'bulk' || i, 'SA', 'Pupil' FROM n");
    const QString expected
        = QString::fromStdString(m_server->scalar("SELECT COUNT(*) FROM student WHERE school_id = 'SA'"));
    // Pages as large as the server gives: a page may hold everything the log has taken in so far.
    Device device(*m_server, m_token, DeviceOptions {.limit = 10000});
    QString heldWhenSynced;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        if (heldWhenSynced.isEmpty() && device.synced())
            heldWhenSynced = device.value(u"SELECT COUNT(*) FROM student"_s);
    });
    watch.start(5);
    QVERIFY(QTest::qWaitFor([&] { return !heldWhenSynced.isEmpty(); }, 120000));
    QCOMPARE(heldWhenSynced, expected);
}

QTEST_GUILESS_MAIN(TestSyncFaults)
#include "test_sync_faults.moc"
