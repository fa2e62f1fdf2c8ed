#pragma once

#include <optional>
#include <string>

namespace quillora::backend {

class Accounts;
class Connection;

// What each rotated refresh token was replaced by, kept (sealed) for the reuse interval: a token sent again that
// soon is a retry after a lost answer, or a second process sharing the session, and gets the session it was
// rotated into; sent again later, it was copied, and the session ends. Every call runs in the caller's
// transaction.
class RefreshSuccessors {
public:
    RefreshSuccessors(const Accounts& accounts, int reuseInterval);

    // Records that `used` was rotated into `successor` just now, and forgets rotations older than the interval.
    void record(Connection& connection, const std::string& used, const std::string& successor,
        const std::string& sessionId) const;
    // The session's live refresh token that `used` led to, when `used` was rotated within the interval.
    std::optional<std::string> liveSuccessor(Connection& connection, const std::string& used) const;

private:
    const Accounts& m_accounts;
    int m_reuseInterval;
};

} // namespace quillora::backend
