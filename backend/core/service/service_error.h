#pragma once

#include <httplib.h>

#include <QJsonObject>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quillora::backend {

// A refusal of the product service: an HTTP status and the code answered as {"error": code}, with
// "field" naming the member refused when there is one.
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
    // The request member the refusal is about, answered as "field" when set.
    const std::string& field() const { return m_field; }
    ServiceError& onField(std::string field)
    {
        m_field = std::move(field);
        return *this;
    }

private:
    int m_status;
    std::string m_code;
    int m_retryAfter;
    std::string m_field;
};

void sendServiceError(httplib::Response& response, const ServiceError& error);

// The request's body as a JSON object (an empty body is an empty object); bad_json or body_too_large otherwise.
QJsonObject serviceBody(const httplib::Request& request, std::int64_t limit);

// A text member of a body; empty when it is missing or not a text.
std::string textMember(const QJsonObject& object, const char* name);

} // namespace quillora::backend
