#pragma once

#include <httplib.h>

#include <QJsonObject>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quillora::backend {

// A refusal of the product service: an HTTP status and the code answered as {"error": code}.
class ServiceError : public std::runtime_error {
public:
    ServiceError(int status, const std::string& code, int retryAfter = 0)
        : std::runtime_error(code)
        , m_status(status)
        , m_code(code)
        , m_retryAfter(retryAfter)
    {
    }
    int status() const { return m_status; }
    const std::string& code() const { return m_code; }
    int retryAfter() const { return m_retryAfter; } // seconds, answered as Retry-After when above 0

private:
    int m_status;
    std::string m_code;
    int m_retryAfter;
};

void sendServiceError(httplib::Response& response, const ServiceError& error);

// The request's body as a JSON object (an empty body is an empty object); bad_json or body_too_large otherwise.
QJsonObject serviceBody(const httplib::Request& request, std::int64_t limit);

// A text member of a body; empty when it is missing or not a text.
std::string textMember(const QJsonObject& object, const char* name);

} // namespace quillora::backend
