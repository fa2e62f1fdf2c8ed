#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "support/scratch_postgres.h"

#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace quillora::backend {
class Backend;
struct Settings;
} // namespace quillora::backend

namespace quillora::backend::testing {

// An answer of the server: status, headers and the body (also parsed as JSON when it is JSON).
struct Reply {
    int status = 0;
    httplib::Headers headers;
    std::string body;

    QJsonDocument json() const { return QJsonDocument::fromJson(QByteArray::fromStdString(body)); }
    QJsonObject object() const { return json().object(); }
    QJsonArray array() const { return json().array(); }
    std::string header(const std::string& name) const;
};

// The server running in-process on a free port over a temporary data folder, and a plain HTTP client for it. Its
// store is SQLite in that folder, or, with QUILLORA_TEST_STORE=postgresql beside scripts/with-postgres, a
// PostgreSQL database of its own.
class BackendFixture {
public:
    // `adjust` may change the settings before the server starts.
    explicit BackendFixture(const std::function<void(Settings&)>& adjust = {});
    ~BackendFixture();

    // Whether the store is a PostgreSQL database, which several servers may share.
    bool storeIsShared() const;
    // Another server on the same PostgreSQL store with the same settings and keys, over a data folder of its own.
    static std::unique_ptr<BackendFixture> secondServerOn(const BackendFixture& first);

    Backend& backend() { return *m_backend; }
    // Stops the server and starts a new one on the same data folder (what it kept in memory is gone).
    void restart();
    const std::string& publicKey() const { return m_publicKey; }

    // A request with the public key; `token` (when not empty) as the bearer token.
    Reply send(const std::string& method, const std::string& path, const std::string& body = {},
        const std::string& token = {}, const httplib::Headers& headers = {});

    // Sign-up (auto-confirmed) and sign-in; the session JSON.
    QJsonObject signUp(
        const std::string& email, const std::string& password = "secret-pass", const QJsonObject& metadata = {});
    QJsonObject signIn(const std::string& email, const std::string& password = "secret-pass");

    // Runs SQL on the server's database directly (fixtures that the REST interface would refuse).
    void sql(const std::string& statement);
    // The user id of a session JSON, and its access token.
    static std::string uid(const QJsonObject& session);
    static std::string token(const QJsonObject& session);

private:
    struct Unstarted { };
    explicit BackendFixture(Unstarted);
    void startServer();

    QTemporaryDir m_dir;
    // The server's database when the tests run on PostgreSQL (QUILLORA_TEST_STORE=postgresql).
    std::unique_ptr<quillora::test::ScratchPostgres> m_postgres;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<Backend> m_backend;
    std::string m_publicKey;
    std::unique_ptr<httplib::Client> m_client;
};

std::string text(const QJsonObject& object);
std::string text(const QJsonArray& array);

} // namespace quillora::backend::testing
