#pragma once

#include "http/caller.h"

#include <httplib.h>

#include <optional>
#include <string>

namespace quillora::backend {

class Keys;

// What stands in front of every service: the public key check and the reading of the bearer token.
class Gateway {
public:
    explicit Gateway(const Keys& keys)
        : m_keys(keys)
    {
    }

    // Answers 401 (and returns true) for a request without a valid `apikey` header or query parameter.
    bool refuseWithoutKey(const httplib::Request& request, httplib::Response& response) const;

    enum class TokenStatus { none, valid, malformed, badSignature, expired };
    struct Bearer {
        TokenStatus status = TokenStatus::none;
        Caller caller; // signed in only for a valid user token; the public key reads as anonymous
    };
    Bearer bearer(const httplib::Request& request) const;

private:
    const Keys& m_keys;
};

} // namespace quillora::backend
