#pragma once

#include <httplib.h>

#include <QJsonObject>

#include <string>
#include <utility>
#include <vector>

namespace quillora::backend {

inline constexpr const char* jsonContentType = "application/json; charset=utf-8";

// The body is moved into the response: a long answer is not copied once more.
void sendJson(httplib::Response& response, int status, std::string body, const char* contentType = jsonContentType);
void sendJson(httplib::Response& response, int status, const QJsonObject& body);
void sendEmpty(httplib::Response& response, int status);

// Every value of a header, joined with commas (Prefer may come as several headers).
std::string allHeaderValues(const httplib::Request& request, const char* name);
// The query parameters, percent-decoded, in the order httplib keeps them.
std::vector<std::pair<std::string, std::string>> queryParameters(const httplib::Request& request);

std::string toJsonText(const QJsonObject& object);
// A UTC time stamp as ISO-8601 text with milliseconds, e.g. 2025-01-31T08:00:00.000Z.
std::string isoNow();
std::string isoFromUnix(std::int64_t seconds);

} // namespace quillora::backend
