#pragma once

// Devices and a server for sync tests, all in-process: the server can be stopped and started again on its
// port, a device is a local database file with its sync connection and a plain REST upload connector.
#include "core/async/error_sink.h"
#include "core/session/backend_client.h"
#include "core/session/http_transport.h"
#include "data/local/database.h"
#include "data/sync/sync_connection.h"

#include "server.h"
#include "support/scratch_postgres.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace quillora::session {
class BackendClient;
}

namespace quillora::demo {
struct DemoSchool;
}

namespace quillora::sync::testing {

// The server over one data folder; it can be stopped and started again on the same port.
class Server {
public:
    Server();

    void start();
    void stop();
    bool running() const { return m_backend != nullptr; }

    backend::Backend& backend() { return *m_backend; }
    QUrl url() const;
    int port() const { return m_settings.port; }
    std::string publicKey() const;

    void sql(const std::string& statement);
    // The first column of the first row, as text ("" for none or NULL).
    std::string scalar(const std::string& query);
    // Signs a new user up; its access token and user id.
    std::pair<QString, std::string> signUp(const std::string& email);
    // Writes every row of a generated school, in one transaction, as the server's own writes (with its op log).
    void seedSchool(const demo::DemoSchool& school);

private:
    QTemporaryDir m_dir;
    // The store's database when the tests run on PostgreSQL.
    std::unique_ptr<quillora::test::ScratchPostgres> m_postgres;
    backend::Settings m_settings;
    std::unique_ptr<backend::Backend> m_backend;
};

// Uploads each queued write as a plain REST call; `hold` keeps the queue waiting; `drop` completes each
// transaction unsent, as a write that loses a conflict to the server's row is; `afterSend` hears of every
// write the server took (its running number).
class RestConnector : public PowerSyncBackendConnector {
public:
    RestConnector(QUrl url, QString token, QByteArray publicKey);

    QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override;
    QCoro::Task<> uploadData(local::Database& database) override;

    bool hold = false;
    bool drop = false;
    int sent = 0;
    std::function<void(int sent)> afterSend;

private:
    QUrl m_url;
    QString m_token;
    QByteArray m_publicKey;
    session::HttpTransport m_transport;
};

class Server;

// A backend client of the server, signed in as `email` (with the password Server::signUp gives).
std::shared_ptr<session::BackendClient> signedInClient(Server& server, const QString& email);

// Sync options for tests: short polls and back-offs, under the client id `clientId`.
SyncOptions quickSyncOptions(const QString& clientId);

// The first column of the first row, as text ("" for none).
QString valueOf(local::Database& database, const QString& sql);

struct DeviceOptions {
    QUrl via; // the service's address when not the server's own (a proxy)
    QString file; // the database file when not a new one
    int limit = 1000; // changes per pull
    std::chrono::milliseconds minBackoff {50};
    std::chrono::milliseconds maxBackoff {200};
};

struct Device {
    QTemporaryDir dir;
    std::unique_ptr<local::Database> database;
    std::unique_ptr<SyncConnection> connection;
    std::shared_ptr<RestConnector> connector;

    Device(Server& server, const QString& token, const DeviceOptions& options = {});
    ~Device();

    // The first column of the first row, as text.
    QString value(const QString& sql);
    bool synced() const { return connection->status().hasSynced(); }
};

// Counts the failures of one side of the sync ("sync download", "sync upload") reported to the error sink, for as
// long as it lives.
class SyncFailures {
public:
    explicit SyncFailures(QString side)
        : m_side(std::move(side))
    {
        m_previous = async::setErrorSink([this](std::exception_ptr, const QString& context) {
            if (context == m_side)
                ++count;
        });
    }
    ~SyncFailures() { async::setErrorSink(m_previous); }
    SyncFailures(const SyncFailures&) = delete;
    SyncFailures& operator=(const SyncFailures&) = delete;
    int count = 0;

private:
    QString m_side;
    async::ErrorSink m_previous;
};

} // namespace quillora::sync::testing
