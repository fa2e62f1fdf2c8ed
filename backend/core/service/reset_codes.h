#pragma once

#include <cstdint>
#include <string>

namespace quillora::backend {

class Connection;
class Keys;

// One-time password reset codes that a school hands to one of its people. Stored only as a keyed digest;
// a code lives until its expiry, its first successful use, or its fifth wrong try, and a new code for the
// same account replaces the earlier one.
class ResetCodes {
public:
    static constexpr int triesPerCode = 5;

    explicit ResetCodes(const Keys& keys);

    struct Issued {
        std::string code; // "K7QD-MX4P"
        std::int64_t expiresUnix = 0;
    };
    Issued issue(Connection& connection, const std::string& userId, const std::string& issuedBy,
        const std::string& schoolId, int lifetimeSeconds) const;

    enum class Verdict {
        accepted, // the code matched and is now used up
        wrong, // no match; the try was counted
        expired, // too late, or the tries are used up: refused whatever was typed
        none, // the account has no code
    };
    // Checks a typed code (blanks, dashes and case do not matter) against the account's current code.
    Verdict redeem(Connection& connection, const std::string& userId, const std::string& typed) const;

private:
    std::string digest(const std::string& userId, const std::string& code) const;

    std::string m_key;
};

} // namespace quillora::backend
