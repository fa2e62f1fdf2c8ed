#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace quillora::backend {

// A refusal of the auth service: status, error code and message (and, for a weak password, the reasons).
class AuthError : public std::runtime_error {
public:
    AuthError(int status, std::string code, const std::string& message, std::vector<std::string> weakReasons = {})
        : std::runtime_error(message)
        , m_status(status)
        , m_code(std::move(code))
        , m_weakReasons(std::move(weakReasons))
    {
    }
    int status() const { return m_status; }
    const std::string& code() const { return m_code; }
    const std::vector<std::string>& weakReasons() const { return m_weakReasons; }

private:
    int m_status;
    std::string m_code;
    std::vector<std::string> m_weakReasons;
};

} // namespace quillora::backend
