/*
 * Turns a thrown refusal into a JSON answer, and reads request bodies so that one too large or
 * malformed becomes such a refusal.
 */
#include "service/service_error.h"

#include "http/http_util.h"

#include <QJsonDocument>

namespace quillora::backend {

void sendServiceError(httplib::Response& response, const ServiceError& error)
{
    // Headers set before the refusal are dropped, so nothing prepared for a successful answer goes
    // out with the error.
    response.headers.clear();
    if (error.retryAfter() > 0)
        response.set_header("Retry-After", std::to_string(error.retryAfter()));
    QJsonObject body {{QLatin1String("error"), QString::fromStdString(error.code())}};
    if (!error.field().empty())
        body.insert(QLatin1String("field"), QString::fromStdString(error.field()));
    sendJson(response, error.status(), body);
}

QJsonObject serviceBody(const httplib::Request& request, std::int64_t limit)
{
    // Measured before parsing, so an oversized body costs no JSON work; a body of exactly `limit`
    // bytes still passes.
    if (std::int64_t(request.body.size()) > limit)
        throw ServiceError(413, "body_too_large");
    if (request.body.empty())
        return {};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw ServiceError(400, "bad_json");
    return document.object();
}

std::string textMember(const QJsonObject& object, const char* name)
{
    return object.value(QLatin1String(name)).toString().toStdString();
}

} // namespace quillora::backend
