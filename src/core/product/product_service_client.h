#pragma once

#include "core/product/product_service_config.h"
#include "core/state/provider.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>

namespace quillora::session {
class HttpTransport;
struct HttpRequest;
} // namespace quillora::session

namespace quillora::product {

// An answer of the product's service whatever its status: the status and the body as JSON (null when it is not).
struct ServiceAnswer {
    int status = 0;
    QJsonValue body;
};

// The product's own HTTP service. Calls send JSON ("Content-Type: application/json") and, when a token is given,
// "Authorization: Bearer <token>"; they set no time-out of their own. A 200 or 201 answer gives its JSON value (an
// empty body gives an empty object); any other status throws ProductServiceException with the answer's "error"
// code; a 200 or 201 answer that is not JSON throws ProductServiceFormatException; no answer throws
// session::NetworkException.
class ProductServiceClient {
public:
    virtual ~ProductServiceClient() = default;

    // POST `path` with `body` (none sends no body).
    virtual QCoro::Task<QJsonValue> post(
        QString path, std::optional<QJsonObject> body, std::optional<QString> bearerToken = std::nullopt)
        = 0;
    virtual QCoro::Task<QJsonValue> get(QString path, std::optional<QString> bearerToken = std::nullopt) = 0;
    // POST `path` with a body already written as JSON text, sent as it is (its members in their order). By
    // default the text is read as an object and sent with post().
    virtual QCoro::Task<QJsonValue> postText(
        QString path, QByteArray json, std::optional<QString> bearerToken = std::nullopt);
    // POST `path` with a body already written as JSON text, answering the status and body of any answer, for calls
    // whose success is one exact status; only no answer at all throws. By default read from postText().
    virtual QCoro::Task<ServiceAnswer> postForAnswer(
        QString path, QByteArray json, std::optional<QString> bearerToken = std::nullopt);
};

// The client over HTTP at the configured address.
class HttpProductServiceClient final : public ProductServiceClient {
public:
    explicit HttpProductServiceClient(ProductServiceConfig config);
    ~HttpProductServiceClient() override;

    const ProductServiceConfig& config() const { return m_config; }

    QCoro::Task<QJsonValue> post(
        QString path, std::optional<QJsonObject> body, std::optional<QString> bearerToken = std::nullopt) override;
    QCoro::Task<QJsonValue> get(QString path, std::optional<QString> bearerToken = std::nullopt) override;
    QCoro::Task<QJsonValue> postText(
        QString path, QByteArray json, std::optional<QString> bearerToken = std::nullopt) override;
    QCoro::Task<ServiceAnswer> postForAnswer(
        QString path, QByteArray json, std::optional<QString> bearerToken = std::nullopt) override;

private:
    session::HttpRequest requestFor(
        QByteArray method, QString path, std::optional<QByteArray> body, std::optional<QString> bearerToken) const;
    QCoro::Task<QJsonValue> send(
        QByteArray method, QString path, std::optional<QByteArray> body, std::optional<QString> bearerToken);

    ProductServiceConfig m_config;
    std::unique_ptr<session::HttpTransport> m_transport;
};

// The process-wide client of the product's service, at the address of ProductServiceConfig::resolve() (kept).
// Tests override it with a fake or a client of their own server.
extern const state::Provider<std::shared_ptr<ProductServiceClient>> productServiceClientProvider;

} // namespace quillora::product
