#include "auth/refresh_successors.h"

#include "auth/accounts.h"
#include "crypto/encoding.h"
#include "crypto/jwt.h"
#include "db/database.h"

namespace quillora::backend {

namespace {

// Rotations followed from a retried token to the live one; a longer chain within seconds is no honest retry.
constexpr int maxChain = 16;

std::string hashOf(const std::string& token)
{
    return hexEncode(sha256(token));
}

} // namespace

RefreshSuccessors::RefreshSuccessors(const Accounts& accounts, int reuseInterval)
    : m_accounts(accounts)
    , m_reuseInterval(reuseInterval)
{
}

void RefreshSuccessors::record(
    Connection& connection, const std::string& used, const std::string& successor, const std::string& sessionId) const
{
    if (m_reuseInterval <= 0)
        return;
    const std::int64_t now = unixNow();
    // Only the session's own: a refresh that read every session's would conflict with every other refresh at once
    // on a store that checks what each write read (the session's deletion takes the rest).
    connection.prepare("DELETE FROM auth_refresh_successor WHERE session_id = ?2 AND rotated_unix < ?1")
        .bindAll({now - m_reuseInterval, sessionId})
        .run();
    connection
        .prepare("INSERT INTO auth_refresh_successor (token_hash, session_id, successor, rotated_unix) "
                 "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (token_hash) DO UPDATE SET session_id = excluded.session_id, "
                 "successor = excluded.successor, rotated_unix = excluded.rotated_unix")
        .bindAll({hashOf(used), sessionId, m_accounts.sealSecret(successor), now})
        .run();
}

std::optional<std::string> RefreshSuccessors::liveSuccessor(Connection& connection, const std::string& used) const
{
    if (m_reuseInterval <= 0)
        return std::nullopt;
    const std::int64_t since = unixNow() - m_reuseInterval;
    std::string token = used;
    for (int step = 0; step < maxChain; ++step) {
        Statement successor
            = connection.prepare("SELECT successor, rotated_unix FROM auth_refresh_successor WHERE token_hash = ?1");
        successor.bind(1, hashOf(token));
        if (!successor.step())
            break;
        // Only the retried token itself must be recent; the rotations after it are newer still.
        if (step == 0 && successor.integer(1) < since)
            return std::nullopt;
        token = m_accounts.openSecret(successor.text(0));
        if (token.empty())
            return std::nullopt;
    }
    if (token == used)
        return std::nullopt;
    const auto [state, sessionId] = m_accounts.refreshToken(connection, token);
    if (state != Accounts::RefreshState::valid)
        return std::nullopt;
    return token;
}

} // namespace quillora::backend
