/*
 * Runs a sync server and its devices inside the test process. Server keeps its settings and data
 * folder apart from the backend object, so stop() and start() replace the backend while port and
 * data stay. A Device opens a local database, then connects it through a RestConnector, which
 * turns queued local writes into REST calls. Server::signUp creates the account whose token a
 * Device takes, and signedInClient signs in with the same password. Asynchronous work outside the
 * connector is driven by runTask.
 */
#include "support/sync_devices.h"

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/http_request.h"
#include "core/session/session_store.h"

#include "db/database.h"
#include "keys.h"
#include "support/demo_rows.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

using namespace Qt::StringLiterals;

namespace quillora::sync::testing {

Server::Server()
{
    // The data folder belongs to this object, so what is stored there outlasts a stop() but not
    // the Server.
    m_settings.dataDir = m_dir.path().toStdString();
    // Port 0 lets the system pick a free port.
    m_settings.port = 0;
    m_settings.threads = 8;
    m_settings.passwordCost = {1, 8192};
    m_postgres = quillora::test::testStoreDatabase();
    // Without a PostgreSQL store the `database` setting keeps its default.
    if (m_postgres)
        m_settings.database = m_postgres->url();
    start();
    // The port picked at the first start is written back, so later starts ask for the same one and
    // device addresses stay valid.
    m_settings.port = m_backend->port();
}

void Server::start()
{
    // The new backend is built before the assignment would drop an old one, so stop() has to come
    // before a second start().
    m_backend = std::make_unique<backend::Backend>(m_settings);
    m_backend->start();
}

void Server::stop()
{
    m_backend.reset();
}

QUrl Server::url() const
{
    // Built from the settings alone, so it also answers while the server is stopped.
    return QUrl(QString::fromStdString(m_settings.baseUrl()));
}

std::string Server::publicKey() const
{
    // Needs a running server, as do sql(), scalar() and seedSchool().
    return m_backend->keys().publicKey();
}

void Server::sql(const std::string& statement)
{
    m_backend->database().write([&](backend::Connection& connection) { connection.exec(statement); });
}

std::string Server::scalar(const std::string& query)
{
    return m_backend->database().read([&](backend::Connection& connection) {
        const auto value = connection.scalar(query);
        if (!value || std::holds_alternative<std::monostate>(*value))
            return std::string();
        if (const auto* number = std::get_if<std::int64_t>(&*value))
            return std::to_string(*number);
        // QString::number keeps six significant digits, so 1234567.0 reads "1.23457e+06". Compare
        // reals with that in mind.
        if (const auto* real = std::get_if<double>(&*value))
            return QString::number(*real).toStdString();
        // What remains must be text; std::get throws std::bad_variant_access for another type.
        return std::get<std::string>(*value);
    });
}

void Server::seedSchool(const demo::DemoSchool& school)
{
    m_backend->database().write(
        [&school](backend::Connection& connection) { quillora::test::insertDemoRows(connection, school); });
}

std::pair<QString, std::string> Server::signUp(const std::string& email)
{
    httplib::Client client("127.0.0.1", m_settings.port);
    // The email goes into the JSON as it stands, so it must hold no quotes or backslashes. The
    // password has to match the one in signedInClient.
    const auto reply = client.Post("/auth/v1/signup", {{"apikey", publicKey()}},
        R"({"email":")" + email + R"(","password":"secret-pass"})", "application/json");
    const QJsonObject session = QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object();
    // An answer without a session gives two empty texts, since missing JSON values read as empty.
    return {session.value(u"access_token").toString(),
        session.value(u"user").toObject().value(u"id").toString().toStdString()};
}

RestConnector::RestConnector(QUrl url, QString token, QByteArray publicKey)
    : m_url(std::move(url))
    , m_token(std::move(token))
    , m_publicKey(std::move(publicKey))
{
}

QCoro::Task<std::optional<SyncCredentials>> RestConnector::fetchCredentials()
{
    // The same token is given each time; it is never renewed here.
    co_return SyncCredentials {m_url, m_token};
}

QCoro::Task<> RestConnector::uploadData(local::Database& database)
{
    // Throwing before the queue is read leaves the transaction uncompleted.
    if (hold)
        throw std::runtime_error("uploads held");
    const auto transaction = co_await database.getNextCrudTransaction();
    if (!transaction)
        co_return;
    // With `drop` the loop runs over an empty list and control goes straight to complete().
    // Otherwise the entries of this one transaction are sent in order.
    for (const auto& entry : drop ? std::vector<local::CrudEntry> {} : transaction->crud()) {
        session::HttpRequest request;
        QUrl url = m_url;
        // setPath replaces the whole path, so only the scheme, host and port of the base address
        // matter.
        url.setPath(u"/rest/v1/"_s + entry.table);
        QJsonObject body = entry.opData ? QJsonObject::fromVariantMap(*entry.opData) : QJsonObject {};
        // A put is sent as an insert that merges on a duplicate, so sending the same row again
        // updates it. The id travels in the body.
        if (entry.op == local::UpdateType::put) {
            request.method = "POST";
            body.insert(u"id"_s, entry.id);
            request.setHeader("Prefer", "resolution=merge-duplicates");
        } else {
            request.method = entry.op == local::UpdateType::patch ? "PATCH" : "DELETE";
            // Patch and delete pick their row by a filter: for the id "r1" the query is id=eq.r1.
            url.setQuery(u"id=eq."_s + entry.id);
        }
        request.url = url;
        request.setHeader("apikey", m_publicKey);
        request.setHeader("Authorization", "Bearer " + m_token.toUtf8());
        request.setHeader("Content-Type", "application/json");
        if (entry.op != local::UpdateType::delete_)
            request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        const auto response = co_await m_transport.send(std::move(request));
        // A refusal leaves before complete(). Writes sent earlier in the transaction stay counted
        // in `sent` and count again if they are resent.
        if (!response.isSuccess())
            throw std::runtime_error("refused: " + response.body.toStdString());
        ++sent;
        // Runs between two writes, before the transaction completes, so a test can step in halfway
        // through an upload.
        if (afterSend)
            afterSend(sent);
    }
    co_await transaction->complete();
}

Device::Device(Server& server, const QString& token, const DeviceOptions& options)
{
    database = std::make_unique<local::Database>(options.file.isEmpty() ? dir.filePath(u"local.db"_s) : options.file);
    // The database is made ready before the connection takes a reference to it.
    async::runTask(database->waitForReady());
    connection = std::make_unique<SyncConnection>(*database);
    // The public key is read from the server even when `via` gives another address, so the server
    // must be running here.
    connector = std::make_shared<RestConnector>(
        options.via.isEmpty() ? server.url() : options.via, token, QByteArray::fromStdString(server.publicKey()));
    // The temporary folder serves as client id, so two devices differ even when they open the same
    // database file.
    SyncOptions sync = quickSyncOptions(dir.path());
    sync.waitSeconds = 2;
    sync.limit = options.limit;
    sync.minBackoff = options.minBackoff;
    sync.maxBackoff = options.maxBackoff;
    async::runTask(connection->connect(connector, sync));
}

Device::~Device()
{
    // Disconnects while all members are alive. They then go in reverse order of declaration, the
    // connection before the database it refers to and the folder last.
    async::runTask(connection->disconnect());
}

QString Device::value(const QString& sql)
{
    const auto rows = async::runTask(database->getAll(sql));
    return rows.isEmpty() ? QString() : rows.front().value(0).toString();
}

std::shared_ptr<session::BackendClient> signedInClient(Server& server, const QString& email)
{
    auto client = std::make_shared<session::BackendClient>(
        session::BackendConfig {server.url(), QString::fromStdString(server.publicKey())},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
    async::runTask(client->initialize());
    // The account must already exist, for example from Server::signUp.
    async::runTask(client->auth().signInWithPassword(email, QStringLiteral("secret-pass")));
    return client;
}

SyncOptions quickSyncOptions(const QString& clientId)
{
    // Device starts from these values and then sets its own wait, limit and back-offs.
    SyncOptions options;
    options.clientId = clientId;
    options.waitSeconds = 1;
    options.minBackoff = std::chrono::milliseconds(50);
    options.maxBackoff = std::chrono::milliseconds(200);
    return options;
}

QString valueOf(local::Database& database, const QString& sql)
{
    // Does what Device::value does, for a database that has no Device around it.
    const auto rows = async::runTask(database.getAll(sql));
    return rows.isEmpty() ? QString() : rows.front().value(0).toString();
}

} // namespace quillora::sync::testing
