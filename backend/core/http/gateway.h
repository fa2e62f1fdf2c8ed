#pragma once

#include "http/caller.h"

#include <httplib.h>

#include <optional>
#include <string>

namespace quillora::backend {

class Keys;
class LiveSessions;

// What stands in front of every service: the public key check and the reading of the bearer token.
class Gateway {
public:
    Gateway(const Keys& keys, LiveSessions& sessions)
        : m_keys(keys)
        , m_sessions(sessions)
    {
    }

    LiveSessions& sessions() const { return m_sessions; }

    // Answers 401 (and returns true) for a request without a valid `apikey` header or query parameter.
    bool refuseWithoutKey(const httplib::Request& request, httplib::Response& response) const;

    // `ended`: a user's token whose session no longer exists (signed out, reset, or ended for a reused token).
    // `secondStepMissing`: a user's token below aal2 while the account has a verified second factor.
    enum class TokenStatus { none, valid, malformed, badSignature, expired, ended, secondStepMissing };
    // Only the auth service's own user endpoints take a token before its second step (to take that step).
    enum class Assurance { asAccountRequires, any };
    struct Bearer {
        TokenStatus status = TokenStatus::none;
        Caller caller; // signed in only for a valid user token; the public key reads as anonymous
    };
    Bearer bearer(const httplib::Request& request, Assurance assurance = Assurance::asAccountRequires) const;

private:
    const Keys& m_keys;
    LiveSessions& m_sessions;
};

} // namespace quillora::backend
