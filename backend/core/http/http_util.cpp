/*
 * Small helpers that fill httplib responses and read repeated headers, query parameters and times.
 * The JSON object form of sendJson goes through toJsonText to the string form, which sets status,
 * body and content type together.
 */
#include "http/http_util.h"

#include <QDateTime>
#include <QJsonDocument>

namespace quillora::backend {

void sendJson(httplib::Response& response, int status, std::string body, const char* contentType)
{
    response.status = status;
    response.body = std::move(body);
    // Response headers are a multimap and set_header adds to it, so without the erase an earlier
    // Content-Type would be sent as well.
    response.headers.erase("Content-Type");
    response.set_header("Content-Type", contentType);
}

void sendJson(httplib::Response& response, int status, const QJsonObject& body)
{
    sendJson(response, status, toJsonText(body));
}

void sendEmpty(httplib::Response& response, int status)
{
    response.status = status;
    response.body.clear();
}

std::string allHeaderValues(const httplib::Request& request, const char* name)
{
    std::string joined;
    const auto count = request.get_header_value_count(name);
    for (std::size_t i = 0; i < count; ++i) {
        // The comma depends on the text so far: values "a" and "b" give "a,b", while an empty
        // first value leaves no leading comma.
        if (!joined.empty())
            joined += ',';
        joined += request.get_header_value(name, i);
    }
    return joined;
}

std::vector<std::pair<std::string, std::string>> queryParameters(const httplib::Request& request)
{
    return {request.params.begin(), request.params.end()};
}

std::string toJsonText(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::string isoNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

std::string isoFromUnix(std::int64_t seconds)
{
    // For example, 0 gives 1970-01-01T00:00:00.000Z.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

} // namespace quillora::backend
