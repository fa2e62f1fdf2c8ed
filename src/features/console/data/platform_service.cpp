/*
 * Posts the console's decisions and deletions to the product's service and turns the answer into
 * an optional text: nothing for success, else the reason it was refused. Both public calls
 * serialise their body and go through send(), which takes the token from the backend's current
 * session at the moment of the call. An exception becomes a text in deletePermanently(), while
 * through decide() it reaches the caller.
 */
#include "features/console/data/platform_service.h"

#include "core/product/product_service_client.h"
#include "core/session/backend_client.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace quillora::console {

namespace {

QByteArray jsonTextOf(const QString& text)
{
    // A JSON string literal of the text: an array of one, without its brackets.
    const QByteArray array = QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact);
    // For the text a the array is ["a"], 5 bytes, and mid(1, 3) leaves "a" with its quotes and
    // escapes.
    return array.mid(1, array.size() - 2);
}

} // namespace

PlatformService::PlatformService(
    std::shared_ptr<session::BackendClient> backend, std::shared_ptr<product::ProductServiceClient> product)
    : m_backend(std::move(backend))
    , m_product(std::move(product))
{
}

QByteArray PlatformService::deleteBody(
    PlatformDeleteKind kind, const QString& id, const std::optional<QString>& confirmName)
{
    // Joined by hand because QJsonObject keeps its keys sorted, which would put confirm_name
    // before id and kind.
    QByteArray json = "{\"kind\":" + jsonTextOf(deleteKindName(kind)) + ",\"id\":" + jsonTextOf(id);
    if (confirmName)
        json += ",\"confirm_name\":" + jsonTextOf(*confirmName);
    return json + "}";
}

QCoro::Task<std::optional<QString>> PlatformService::send(QString path, QByteArray json) const
{
    // A null backend counts as having no session.
    const auto session = m_backend ? m_backend->auth().currentSession() : std::nullopt;
    if (!session || session->accessToken.isEmpty())
        co_return u"offline"_s;
    QCoro::Task<product::ServiceAnswer> posting = m_product->postForAnswer(path, json, session->accessToken);
    const product::ServiceAnswer answer = co_await std::move(posting);
    if (answer.status == 200)
        co_return std::nullopt;
    // A body that is no object, or has no textual "error", falls through to the status: such a 502
    // reads "HTTP 502".
    const QJsonValue error = answer.body.toObject().value("error"_L1);
    if (error.isString())
        co_return error.toString();
    co_return u"HTTP %1"_s.arg(answer.status);
}

QCoro::Task<std::optional<QString>> PlatformService::decide(QString path, QJsonObject body) const
{
    QCoro::Task<std::optional<QString>> sending = send(path, QJsonDocument(body).toJson(QJsonDocument::Compact));
    co_return co_await std::move(sending);
}

QCoro::Task<std::optional<QString>> PlatformService::deletePermanently(
    PlatformDeleteKind kind, QString id, std::optional<QString> confirmName) const
{
    // The await has to stand inside the try: a failure of the task is rethrown there.
    try {
        QCoro::Task<std::optional<QString>> sending = send(u"/platform/delete"_s, deleteBody(kind, id, confirmName));
        co_return co_await std::move(sending);
    } catch (const std::exception& failure) {
        co_return QString::fromUtf8(failure.what());
    }
}

} // namespace quillora::console
