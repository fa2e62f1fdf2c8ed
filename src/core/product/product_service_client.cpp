/*
 * Sends the product service's calls as JSON over HTTP and turns each answer into a JSON value or
 * an exception. In the HTTP client, post(), postText() and get() all end in send(), which throws
 * on a status outside 2xx and on a non-empty body that is not JSON. postForAnswer() goes to the
 * transport itself, so that a refusal comes back as a status and body. The base class builds its
 * two text calls on post(), so a fake needs to implement only post() and get().
 */
#include "core/product/product_service_client.h"

#include "core/product/product_service_error.h"
#include "core/session/http_transport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::StringLiterals;

namespace quillora::product {

HttpProductServiceClient::HttpProductServiceClient(ProductServiceConfig config)
    : m_config(std::move(config))
    , m_transport(std::make_unique<session::HttpTransport>())
{
}

HttpProductServiceClient::~HttpProductServiceClient() = default;

QCoro::Task<QJsonValue> HttpProductServiceClient::post(
    QString path, std::optional<QJsonObject> body, std::optional<QString> bearerToken)
{
    // Stays none when there is no body; an empty object is a body and is sent as "{}".
    std::optional<QByteArray> text;
    if (body)
        text = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    QCoro::Task<QJsonValue> call = send("POST", std::move(path), std::move(text), std::move(bearerToken));
    co_return co_await std::move(call);
}

// The text passes through a QJsonObject here, so text that is not a JSON object reaches post() as
// an empty object, and the members' written order is not kept. HttpProductServiceClient overrides
// this to send the bytes untouched.
QCoro::Task<QJsonValue> ProductServiceClient::postText(
    QString path, QByteArray json, std::optional<QString> bearerToken)
{
    QCoro::Task<QJsonValue> call
        = post(std::move(path), QJsonDocument::fromJson(json).object(), std::move(bearerToken));
    co_return co_await std::move(call);
}

QCoro::Task<QJsonValue> HttpProductServiceClient::postText(
    QString path, QByteArray json, std::optional<QString> bearerToken)
{
    QCoro::Task<QJsonValue> call = send("POST", std::move(path), std::move(json), std::move(bearerToken));
    co_return co_await std::move(call);
}

QCoro::Task<QJsonValue> HttpProductServiceClient::get(QString path, std::optional<QString> bearerToken)
{
    QCoro::Task<QJsonValue> call = send("GET", std::move(path), std::nullopt, std::move(bearerToken));
    co_return co_await std::move(call);
}

// postText() returns only a value, so the exact 2xx status is not known here and success is given
// as 200. A refusal keeps its real status, with a null body unless it answered a JSON object.
// Other exceptions, such as a format or network failure, pass through to the caller.
QCoro::Task<ServiceAnswer> ProductServiceClient::postForAnswer(
    QString path, QByteArray json, std::optional<QString> bearerToken)
{
    try {
        QCoro::Task<QJsonValue> call = postText(std::move(path), std::move(json), std::move(bearerToken));
        const QJsonValue answer = co_await std::move(call);
        co_return ServiceAnswer {200, answer};
    } catch (const ProductServiceException& refusal) {
        co_return ServiceAnswer {
            refusal.status(), refusal.answeredJson() ? QJsonValue(refusal.body()) : QJsonValue(QJsonValue::Null)};
    }
}

session::HttpRequest HttpProductServiceClient::requestFor(
    QByteArray method, QString path, std::optional<QByteArray> body, std::optional<QString> bearerToken) const
{
    session::HttpRequest request;
    request.method = std::move(method);
    request.url = m_config.urlOf(path);
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Accept", "application/json");
    // Without a token the header is left out altogether; an empty token that is present still
    // sends "Bearer ".
    if (bearerToken)
        request.setHeader("Authorization", "Bearer " + bearerToken->toUtf8());
    if (body)
        request.body = std::move(*body);
    return request;
}

// Does not go through send(), which would lose the exact status and throw on a refusal. A 409 with
// {"error":"taken"} comes back as status 409 and that object, and an empty 204 as status 204 and
// null.
QCoro::Task<ServiceAnswer> HttpProductServiceClient::postForAnswer(
    QString path, QByteArray json, std::optional<QString> bearerToken)
{
    QCoro::Task<session::HttpResponse> sending
        = m_transport->send(requestFor("POST", std::move(path), std::move(json), std::move(bearerToken)));
    const session::HttpResponse response = co_await std::move(sending);
    QJsonParseError parsed {};
    const QJsonDocument document = QJsonDocument::fromJson("[" + response.body + "]", &parsed);
    // The size check matters as much as the parse: an empty body becomes "[]" with no element, and
    // a body of "1,2" becomes an array of two, yet neither is one JSON value.
    const bool isJson = parsed.error == QJsonParseError::NoError && document.array().size() == 1;
    co_return ServiceAnswer {response.status, isJson ? document.array().at(0) : QJsonValue(QJsonValue::Null)};
}

QCoro::Task<QJsonValue> HttpProductServiceClient::send(
    QByteArray method, QString path, std::optional<QByteArray> body, std::optional<QString> bearerToken)
{
    QCoro::Task<session::HttpResponse> sending
        = m_transport->send(requestFor(std::move(method), std::move(path), std::move(body), std::move(bearerToken)));
    const session::HttpResponse response = co_await std::move(sending);

    // Wrapped in an array so that any JSON value parses, scalars included.
    QJsonParseError parsed {};
    const QJsonDocument document = QJsonDocument::fromJson("[" + response.body + "]", &parsed);
    const bool isJson = parsed.error == QJsonParseError::NoError && document.array().size() == 1;
    const QJsonValue answer = isJson ? document.array().at(0) : QJsonValue();
    // Every 2xx answer is a success (202 Accepted from a gateway that answers later included).
    if (response.status < 200 || response.status >= 300) {
        // toObject() gives an empty object for anything else, so a 502 with an HTML page throws
        // with an empty code and answeredJson() false.
        const QJsonObject refusal = answer.toObject();
        throw ProductServiceException(
            response.status, refusal.value("error"_L1).toString(), refusal, answer.isObject());
    }
    // Must come before the isJson check: an empty body has no element in the wrapped array, so a
    // 204 would otherwise throw as a format error.
    if (response.body.trimmed().isEmpty())
        co_return QJsonObject();
    if (!isJson)
        throw ProductServiceFormatException();
    co_return answer;
}

const state::Provider<std::shared_ptr<ProductServiceClient>> productServiceClientProvider
    = state::provider<std::shared_ptr<ProductServiceClient>>(
        [](state::Ref&) { return std::make_shared<HttpProductServiceClient>(ProductServiceConfig::resolve()); },
        state::keepAlive);

} // namespace quillora::product
