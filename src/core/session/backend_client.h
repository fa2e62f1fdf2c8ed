#pragma once

#include "core/session/auth_client.h"
#include "core/session/backend_config.h"
#include "core/session/storage_bucket.h"
#include "core/session/table_query.h"

#include <QObject>

#include <memory>

namespace quillora::session {

class HttpTransport;
class SessionStore;

// The one client of the backend: auth, table REST, remote procedures and storage.
//
//   auto client = std::make_shared<BackendClient>(co_await BackendConfig::resolve());
//   co_await client->initialize();                       // the saved session is current from here on
//   co_await client->auth().signInWithPassword(email, password);
//   const auto person = co_await client->from(u"person"_s).select(u"id"_s).eq(u"auth_user_id"_s, id).maybeSingle();
//   co_await client->rpc(u"record_activity"_s).execute();
//   const QUrl url = co_await client->storage(u"avatars"_s).createSignedUrl(path, 3600);
//
// Every call carries the public key and the session's access token, refreshed first when it is about
// to expire; signed out, the public key stands in for the token.
class BackendClient : public QObject {
    Q_OBJECT
public:
    // The session is kept in the system's secret store unless another store is given.
    explicit BackendClient(BackendConfig config, std::shared_ptr<SessionStore> store = {}, AuthOptions options = {},
        QObject* parent = nullptr);
    ~BackendClient() override;

    // Restores the saved session; later calls do nothing.
    QCoro::Task<> initialize();

    const BackendConfig& config() const { return m_config; }
    AuthClient& auth() { return *m_auth; }

    TableQuery from(const QString& table) const;
    TableQuery rpc(const QString& function, const QJsonObject& params = {}) const;
    StorageBucket storage(const QString& bucket) const;

    // The request timeout of every call (30 s unless changed).
    void setTimeout(std::chrono::milliseconds timeout);

private:
    class Executor;

    BackendConfig m_config;
    HttpTransport* m_transport;
    AuthClient* m_auth;
    std::shared_ptr<Executor> m_executor;
};

} // namespace quillora::session
