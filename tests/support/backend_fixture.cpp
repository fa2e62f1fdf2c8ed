/*
 * Runs the server inside the test process and talks to it over real HTTP. The constructor builds
 * the settings, and startServer creates the Backend and then a client aimed at the port it got;
 * restart and secondServerOn go through the same startServer. Helpers such as signUp and signIn
 * are requests made with send, while sql goes past HTTP straight to the database. The settings are
 * kept in m_settings, so a restart finds the same folder and store.
 */
#include "support/backend_fixture.h"

#include "db/database.h"
#include "keys.h"
#include "server.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace quillora::backend::testing {

std::string Reply::header(const std::string& name) const
{
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

std::string text(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::string text(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

BackendFixture::BackendFixture(const std::function<void(Settings&)>& adjust)
{
    Settings settings;
    settings.dataDir = m_dir.path().toStdString();
    settings.port = 0;
    settings.threads = 8;
    settings.passwordCost = {1, 8192}; // fast hashes: tests sign in often
    m_postgres = quillora::test::testStoreDatabase();
    if (m_postgres)
        settings.database = m_postgres->url();
    // Comes last so that a test can override the defaults above, the PostgreSQL URL included.
    if (adjust)
        adjust(settings);
    m_settings = std::make_unique<Settings>(settings);
    startServer();
}

BackendFixture::BackendFixture(Unstarted)
{
}

bool BackendFixture::storeIsShared() const
{
    // Asks the settings rather than m_postgres, which stays null in a second server even though
    // its store is shared.
    return !m_settings->database.empty();
}

std::unique_ptr<BackendFixture> BackendFixture::secondServerOn(const BackendFixture& first)
{
    if (!first.storeIsShared())
        throw std::logic_error("two servers share a store only on PostgreSQL");
    // This constructor leaves out settings and server, so that the key files can be in the new
    // folder before its server starts. The second fixture doesn't own the database: keep the first
    // alive as long as the second.
    std::unique_ptr<BackendFixture> second(new BackendFixture(Unstarted {}));
    Settings settings = *first.m_settings;
    settings.port = 0;
    settings.dataDir = second->m_dir.path().toStdString();
    for (const char* key : {"jwt_secret", "public_key"})
        std::filesystem::copy_file(first.m_settings->dataDir / key, settings.dataDir / key);
    second->m_settings = std::make_unique<Settings>(settings);
    second->startServer();
    return second;
}

void BackendFixture::restart()
{
    // The old server must be gone before a new one is built on the same folder; the assignment in
    // startServer alone would build the new one first. References taken from backend() end here,
    // and the port may change.
    m_client.reset();
    m_backend.reset();
    m_settings->port = 0;
    startServer();
}

void BackendFixture::startServer()
{
    m_backend = std::make_unique<Backend>(*m_settings);
    m_backend->start();
    m_publicKey = m_backend->keys().publicKey();
    m_client = std::make_unique<httplib::Client>("127.0.0.1", m_backend->port());
    m_client->set_read_timeout(30, 0);
    m_client->set_tcp_nodelay(true);
}

BackendFixture::~BackendFixture()
{
    // Client first, then server; the database and the folder are members and go only after this
    // body.
    m_client.reset();
    m_backend.reset();
}

Reply BackendFixture::send(const std::string& method, const std::string& path, const std::string& body,
    const std::string& token, const httplib::Headers& headers)
{
    httplib::Request request;
    request.method = method;
    request.path = path;
    request.headers = headers;
    if (!request.has_header("apikey"))
        request.headers.emplace("apikey", m_publicKey);
    // The headers are a multimap, so emplace adds an entry: give the bearer through `token` or
    // through `headers`, not both.
    if (!token.empty())
        request.headers.emplace("Authorization", "Bearer " + token);
    if (!body.empty()) {
        request.body = body;
        if (!request.has_header("Content-Type"))
            request.headers.emplace("Content-Type", "application/json");
    }
    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    // Only a failed exchange throws; error statuses such as 404 come back in the Reply for the
    // test to check.
    if (!m_client->send(request, response, error))
        throw std::runtime_error("request failed: " + httplib::to_string(error));
    return {response.status, response.headers, response.body};
}

QJsonObject BackendFixture::signUp(const std::string& email, const std::string& password, const QJsonObject& metadata)
{
    const Reply reply = send("POST", "/auth/v1/signup",
        text(QJsonObject {{QLatin1String("email"), QString::fromStdString(email)},
            {QLatin1String("password"), QString::fromStdString(password)}, {QLatin1String("data"), metadata}}));
    if (reply.status != 200)
        throw std::runtime_error("sign-up failed: " + reply.body);
    return reply.object();
}

QJsonObject BackendFixture::signIn(const std::string& email, const std::string& password)
{
    const Reply reply = send("POST", "/auth/v1/token?grant_type=password",
        text(QJsonObject {{QLatin1String("email"), QString::fromStdString(email)},
            {QLatin1String("password"), QString::fromStdString(password)}}));
    if (reply.status != 200)
        throw std::runtime_error("sign-in failed: " + reply.body);
    return reply.object();
}

std::string BackendFixture::uid(const QJsonObject& session)
{
    return session.value(QLatin1String("user")).toObject().value(QLatin1String("id")).toString().toStdString();
}

std::string BackendFixture::token(const QJsonObject& session)
{
    return session.value(QLatin1String("access_token")).toString().toStdString();
}

void BackendFixture::sql(const std::string& statement)
{
    m_backend->database().write([&](Connection& connection) { connection.exec(statement); });
}

} // namespace quillora::backend::testing
