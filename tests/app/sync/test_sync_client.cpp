// Devices syncing against the server in-process: a write on one device reaches another through a live query,
// a write made while the server is down is uploaded once it returns, and a pending local write is never
// overwritten by a download that lacks it.
#include "core/async/run_task.h"
#include "core/session/backend_error.h"
#include "core/session/http_request.h"
#include "core/session/http_transport.h"
#include "data/local/database.h"
#include "data/local/live_query.h"
#include "data/sync/sync_connection.h"

#include "db/database.h"
#include "keys.h"
#include "server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

// The server over one data folder; it can be stopped and started again on the same port.
class Server {
public:
    Server()
    {
        m_settings.dataDir = m_dir.path().toStdString();
        m_settings.port = 0;
        m_settings.threads = 8;
        m_settings.passwordCost = {1, 8192};
        start();
        m_settings.port = m_backend->port();
    }
    void start()
    {
        m_backend = std::make_unique<backend::Backend>(m_settings);
        m_backend->start();
    }
    void stop() { m_backend.reset(); }

    backend::Backend& backend() { return *m_backend; }
    QUrl url() const { return QUrl(QString::fromStdString(m_settings.baseUrl())); }
    std::string publicKey() const { return m_backend->keys().publicKey(); }

    void sql(const std::string& statement)
    {
        m_backend->database().write([&](backend::Connection& connection) { connection.exec(statement); });
    }
    std::string scalar(const std::string& query)
    {
        return m_backend->database().read([&](backend::Connection& connection) {
            const auto value = connection.scalar(query);
            if (!value || std::holds_alternative<std::monostate>(*value))
                return std::string();
            if (const auto* number = std::get_if<std::int64_t>(&*value))
                return std::to_string(*number);
            if (const auto* real = std::get_if<double>(&*value))
                return QString::number(*real).toStdString();
            return std::get<std::string>(*value);
        });
    }
    // Signs a new user up; its access token and user id.
    std::pair<QString, std::string> signUp(const std::string& email)
    {
        httplib::Client client("127.0.0.1", m_settings.port);
        const auto reply = client.Post("/auth/v1/signup", {{"apikey", publicKey()}},
            R"({"email":")" + email + R"(","password":"secret-pass"})", "application/json");
        const QJsonObject session = QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object();
        return {session.value(u"access_token").toString(),
            session.value(u"user").toObject().value(u"id").toString().toStdString()};
    }

private:
    QTemporaryDir m_dir;
    backend::Settings m_settings;
    std::unique_ptr<backend::Backend> m_backend;
};

// Uploads each queued write as a plain REST call; `hold` keeps the queue waiting; `drop` completes each
// transaction unsent, as a write that loses a conflict to the server's row is.
class RestConnector : public sync::PowerSyncBackendConnector {
public:
    RestConnector(QUrl url, QString token, QByteArray publicKey)
        : m_url(std::move(url))
        , m_token(std::move(token))
        , m_publicKey(std::move(publicKey))
    {
    }

    QCoro::Task<std::optional<sync::SyncCredentials>> fetchCredentials() override
    {
        co_return sync::SyncCredentials {m_url, m_token};
    }

    QCoro::Task<> uploadData(local::Database& database) override
    {
        if (hold)
            throw std::runtime_error("uploads held");
        const auto transaction = co_await database.getNextCrudTransaction();
        if (!transaction)
            co_return;
        for (const auto& entry : drop ? std::vector<local::CrudEntry> {} : transaction->crud()) {
            session::HttpRequest request;
            QUrl url = m_url;
            url.setPath(u"/rest/v1/"_s + entry.table);
            QJsonObject body = entry.opData ? QJsonObject::fromVariantMap(*entry.opData) : QJsonObject {};
            if (entry.op == local::UpdateType::put) {
                request.method = "POST";
                body.insert(u"id"_s, entry.id);
                request.setHeader("Prefer", "resolution=merge-duplicates");
            } else {
                request.method = entry.op == local::UpdateType::patch ? "PATCH" : "DELETE";
                url.setQuery(u"id=eq."_s + entry.id);
            }
            request.url = url;
            request.setHeader("apikey", m_publicKey);
            request.setHeader("Authorization", "Bearer " + m_token.toUtf8());
            request.setHeader("Content-Type", "application/json");
            if (entry.op != local::UpdateType::delete_)
                request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
            const auto response = co_await m_transport.send(std::move(request));
            if (!response.isSuccess())
                throw std::runtime_error("refused: " + response.body.toStdString());
            ++sent;
        }
        co_await transaction->complete();
    }

    bool hold = false;
    bool drop = false;
    int sent = 0;

private:
    QUrl m_url;
    QString m_token;
    QByteArray m_publicKey;
    session::HttpTransport m_transport;
};

struct Device {
    QTemporaryDir dir;
    std::unique_ptr<local::Database> database;
    std::unique_ptr<sync::SyncConnection> connection;
    std::shared_ptr<RestConnector> connector;

    Device(Server& server, const QString& token)
    {
        database = std::make_unique<local::Database>(dir.filePath(u"local.db"_s));
        async::runTask(database->waitForReady());
        connection = std::make_unique<sync::SyncConnection>(*database);
        connector = std::make_shared<RestConnector>(server.url(), token, QByteArray::fromStdString(server.publicKey()));
        sync::SyncOptions options;
        options.clientId = dir.path();
        options.waitSeconds = 2;
        options.minBackoff = std::chrono::milliseconds(50);
        options.maxBackoff = std::chrono::milliseconds(200);
        async::runTask(connection->connect(connector, options));
    }
    ~Device() { async::runTask(connection->disconnect()); }

    QString value(const QString& sql)
    {
        const auto rows = async::runTask(database->getAll(sql));
        return rows.isEmpty() ? QString() : rows.front().value(0).toString();
    }
};

} // namespace

class TestSyncClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void markReachesTheOtherDeviceLive();
    void offlineWriteUploadedOnceWhenServerReturns();
    void pendingWriteIsNotOverwritten();
    void checksumMismatchFetchesTheBucketAgain();
    void droppedWritesGiveWayToTheServerRows();

private:
    std::unique_ptr<Server> m_server;
    QString m_tokenA;
    QString m_tokenB;
};

void TestSyncClient::initTestCase()
{
    m_server = std::make_unique<Server>();
    const auto [tokenA, uidA] = m_server->signUp("a@sync.local");
    const auto [tokenB, uidB] = m_server->signUp("b@sync.local");
    m_tokenA = tokenA;
    m_tokenB = tokenB;
    m_server->sql("INSERT INTO person (id, auth_user_id, full_name) VALUES ('pa', '" + uidA + "', 'A'), ('pb', '" + uidB
        + "', 'B');"
          "INSERT INTO school (id, name) VALUES ('SA', 'School A');"
          "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
          " ('r1', 'SA', 'pa', 'teacher', 1), ('r2', 'SA', 'pb', 'teacher', 1);"
          "INSERT INTO student (id, school_id, first_name) VALUES ('s1', 'SA', 'Ada');"
          "INSERT INTO mark (id, school_id, student_id, score) VALUES ('m0', 'SA', 's1', 10);");
}

void TestSyncClient::markReachesTheOtherDeviceLive()
{
    Device a(*m_server, m_tokenA);
    Device b(*m_server, m_tokenB);
    QVERIFY(QTest::qWaitFor([&] { return a.connection->status().hasSynced(); }, 10000));
    QCOMPARE(a.value(u"SELECT score FROM mark WHERE id = 'm0'"_s), u"10"_s);

    const auto live = b.database->watch(u"SELECT score FROM mark WHERE id = 'm1'"_s);
    async::runTask(
        a.database->execute(u"INSERT INTO mark (id, school_id, student_id, score) VALUES ('m1', 'SA', 's1', 12.5)"_s));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return live->hasResult() && !live->result().isEmpty() && live->result().front().value(0).toDouble() == 12.5;
        },
        10000));
    QCOMPARE(a.value(u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);
}

void TestSyncClient::offlineWriteUploadedOnceWhenServerReturns()
{
    Device a(*m_server, m_tokenA);
    Device b(*m_server, m_tokenB);
    QVERIFY(QTest::qWaitFor(
        [&] { return a.connection->status().hasSynced() && b.connection->status().hasSynced(); }, 10000));
    m_server->stop();
    async::runTask(
        a.database->execute(u"INSERT INTO mark (id, school_id, student_id, score) VALUES ('m2', 'SA', 's1', 7)"_s));
    QTest::qWait(400);
    QCOMPARE(a.value(u"SELECT COUNT(*) FROM ps_crud"_s), u"1"_s);
    QVERIFY(!a.connection->status().connected);
    m_server->start();
    QVERIFY(QTest::qWaitFor([&] { return b.value(u"SELECT score FROM mark WHERE id = 'm2'"_s) == u"7"_s; }, 15000));
    QCOMPARE(a.connector->sent, 1);
    QCOMPARE(m_server->scalar("SELECT COUNT(*) FROM mark WHERE id = 'm2'"), std::string("1"));
    QCOMPARE(a.value(u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);
}

void TestSyncClient::pendingWriteIsNotOverwritten()
{
    Device a(*m_server, m_tokenA);
    Device b(*m_server, m_tokenB);
    QVERIFY(QTest::qWaitFor([&] { return b.value(u"SELECT score FROM mark WHERE id = 'm0'"_s) == u"10"_s; }, 10000));
    b.connector->hold = true;
    async::runTask(b.database->execute(u"UPDATE mark SET score = 20 WHERE id = 'm0'"_s));
    async::runTask(a.database->execute(u"UPDATE mark SET score = 30 WHERE id = 'm0'"_s));
    // B has downloaded A's write but keeps its own until it is uploaded.
    QVERIFY(QTest::qWaitFor(
        [&] { return b.value(u"SELECT COUNT(*) FROM qs_row WHERE row_id = 'm0' AND data LIKE '%30%'"_s) == u"1"_s; },
        10000));
    QCOMPARE(b.value(u"SELECT score FROM mark WHERE id = 'm0'"_s), u"20"_s);

    b.connector->hold = false;
    QVERIFY(QTest::qWaitFor([&] { return a.value(u"SELECT score FROM mark WHERE id = 'm0'"_s) == u"20"_s; }, 10000));
    QVERIFY(QTest::qWaitFor(
        [&] { return b.connection->status().hasSynced() && b.value(u"SELECT COUNT(*) FROM ps_crud"_s) == u"0"_s; },
        10000));
    QCOMPARE(b.value(u"SELECT score FROM mark WHERE id = 'm0'"_s), u"20"_s);
    QCOMPARE(m_server->scalar("SELECT score FROM mark WHERE id = 'm0'"), std::string("20"));
}

void TestSyncClient::checksumMismatchFetchesTheBucketAgain()
{
    m_server->sql("INSERT INTO mark (id, school_id, student_id, score) VALUES ('mc', 'SA', 's1', 5)");
    Device a(*m_server, m_tokenA);
    QVERIFY(QTest::qWaitFor([&] { return a.value(u"SELECT score FROM mark WHERE id = 'mc'"_s) == u"5"_s; }, 10000));
    // The device's copy drifts from the server's without any op saying so: same count, other content.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"bucket.*school:SA.*checksum differs"_s));
    async::runTask(a.database->applierTransaction([](local::ApplierContext& context) {
        context.execute(
            u"UPDATE qs_row SET data = replace(data, '\"score\":5', '\"score\":99'), crc = crc + 1 WHERE row_id = 'mc'"_s);
        context.execute(u"UPDATE mark SET score = 99 WHERE id = 'mc'"_s);
    }));
    QVERIFY(QTest::qWaitFor([&] { return a.value(u"SELECT score FROM mark WHERE id = 'mc'"_s) == u"5"_s; }, 10000));
    QCOMPARE(a.value(u"SELECT COUNT(*) FROM qs_row WHERE row_id = 'mc' AND data LIKE '%\"score\":5%'"_s), u"1"_s);
}

void TestSyncClient::droppedWritesGiveWayToTheServerRows()
{
    m_server->sql("INSERT INTO mark (id, school_id, student_id, score) VALUES ('md', 'SA', 's1', 8)");
    Device a(*m_server, m_tokenA);
    QVERIFY(QTest::qWaitFor([&] { return a.value(u"SELECT score FROM mark WHERE id = 'md'"_s) == u"8"_s; }, 10000));
    a.connector->drop = true;
    async::runTask(a.database->writeTransaction([](local::WriteContext& context) -> QCoro::Task<> {
        co_await context.execute(u"UPDATE mark SET score = 1 WHERE id = 'md'"_s);
        co_await context.execute(u"INSERT INTO mark (id, school_id, student_id, score) VALUES ('mn', 'SA', 's1', 2)"_s);
    }));
    QCOMPARE(a.value(u"SELECT score FROM mark WHERE id = 'md'"_s), u"1"_s);
    // Neither write reached the server: once the queue is through, the device holds the server's rows again.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return a.value(u"SELECT COUNT(*) FROM ps_crud"_s) == u"0"_s
                && a.value(u"SELECT score FROM mark WHERE id = 'md'"_s) == u"8"_s
                && a.value(u"SELECT COUNT(*) FROM mark WHERE id = 'mn'"_s) == u"0"_s;
        },
        10000));
    QCOMPARE(a.value(u"SELECT COUNT(*) FROM qs_touched"_s), u"0"_s);
    QCOMPARE(m_server->scalar("SELECT COUNT(*) FROM mark WHERE id = 'mn'"), std::string("0"));
}

QTEST_GUILESS_MAIN(TestSyncClient)
#include "test_sync_client.moc"
