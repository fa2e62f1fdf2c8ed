/*
 * Builds one transport and one auth client, and gives both to an executor that table queries,
 * remote procedures and storage buckets use for sending. A request passes from its builder to the
 * executor, which waits for an access token, sets the key and bearer headers, and hands the
 * request to the transport. The auth client receives the transport itself, not the executor.
 */
#include "core/session/backend_client.h"

#include "core/session/backend_error.h"
#include "core/session/http_transport.h"
#include "core/session/rest_executor.h"
#include "core/session/session_store.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace quillora::session {

class BackendClient::Executor : public RestExecutor {
public:
    Executor(QString publicKey, HttpTransport* transport, AuthClient* auth)
        : m_publicKey(std::move(publicKey))
        , m_transport(transport)
        , m_auth(auth)
    {
    }

    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        if (!m_transport || !m_auth)
            throw NetworkException(u"The backend client is closed"_s);
        const std::optional<QString> token = co_await m_auth->validAccessToken();
        request.setHeader("apikey", m_publicKey.toUtf8());
        request.setHeader("Authorization", "Bearer " + token.value_or(m_publicKey).toUtf8());
        // The transport may be destroyed while the token is awaited, so it is tested again before
        // it is used.
        if (!m_transport)
            throw NetworkException(u"The backend client is closed"_s);
        co_return co_await m_transport->send(std::move(request));
    }

private:
    QString m_publicKey;
    // The executor has shared ownership and can outlive the client. These guarded pointers turn
    // null when their objects are deleted, so a late send throws.
    QPointer<HttpTransport> m_transport;
    QPointer<AuthClient> m_auth;
};

BackendClient::BackendClient(
    BackendConfig config, std::shared_ptr<SessionStore> store, AuthOptions options, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_transport(new HttpTransport(this))
{
    if (!store)
        store = std::make_shared<SecureSessionStore>();
    // The executor copies both pointers, so the auth client has to exist before it.
    m_auth = new AuthClient(m_config, m_transport, std::move(store), std::move(options), this);
    m_executor = std::make_shared<Executor>(m_config.publicKey, m_transport, m_auth);
}

BackendClient::~BackendClient() = default;

QCoro::Task<> BackendClient::initialize()
{
    return m_auth->initialize();
}

TableQuery BackendClient::from(const QString& table) const
{
    return TableQuery(m_executor, m_config.serviceUrl(u"rest/v1"_s), table);
}

TableQuery BackendClient::rpc(const QString& function, const QJsonObject& params) const
{
    return TableQuery::procedure(m_executor, m_config.serviceUrl(u"rest/v1"_s), function, params);
}

StorageBucket BackendClient::storage(const QString& bucket) const
{
    return StorageBucket(m_executor, m_config.serviceUrl(u"storage/v1"_s), bucket);
}

void BackendClient::setTimeout(std::chrono::milliseconds timeout)
{
    m_transport->setTimeout(timeout);
}

} // namespace quillora::session
