/*
 * Answers both questions from maps in memory, and from the database when an entry is absent or has
 * expired. The mutex guards the maps and their epochs but is released during the query, so a slow
 * read does not hold up other callers. Changes to sessions or factors clear entries through
 * after-commit callbacks, which also advance the epoch.
 */
#include "auth/live_sessions.h"

#include "db/database.h"

namespace quillora::backend {

LiveSessions::LiveSessions(Database& database)
    : m_database(database)
{
}

bool LiveSessions::alive(const std::string& sessionId, const std::string& userId)
{
    if (sessionId.empty() || userId.empty())
        return false;
    std::uint64_t epoch = 0;
    {
        std::lock_guard lock(m_lock);
        if (const auto found = m_users.find(sessionId); found != m_users.end()) {
            // A remembered session asked for with another user's id is refused here without a
            // query.
            if (found->second.until > Clock::now())
                return found->second.value == userId;
            m_users.erase(found);
        }
        epoch = m_epoch;
    }
    const bool exists = m_database.read([&](Connection& connection) {
        return connection.scalar("SELECT 1 FROM auth_session WHERE id = ?1 AND user_id = ?2", {sessionId, userId})
            .has_value();
    });
    // Only a found session is remembered; a missing one is looked up again each time.
    if (exists) {
        std::lock_guard lock(m_lock);
        // If a session was forgotten during the query, the row read may already be deleted, and
        // storing it would bring the ended session back for up to a second.
        if (epoch == m_epoch) {
            if (m_users.size() >= maxRemembered)
                m_users.clear();
            m_users.insert_or_assign(sessionId, Remembered<std::string> {userId, Clock::now() + rememberFor});
        }
    }
    return exists;
}

void LiveSessions::ending(Connection& connection, const std::string& sessionId)
{
    // Forgetting before the commit would let a concurrent lookup read the still-present row and
    // remember it again.
    connection.afterCommit([this, sessionId] { forget(sessionId); });
}

bool LiveSessions::requiresSecondFactor(const std::string& userId)
{
    std::uint64_t epoch = 0;
    {
        std::lock_guard lock(m_lock);
        if (const auto found = m_secondFactor.find(userId); found != m_secondFactor.end()) {
            if (found->second.until > Clock::now())
                return found->second.value;
            m_secondFactor.erase(found);
        }
        epoch = m_factorEpoch;
    }
    const bool verified = m_database.read([&](Connection& connection) {
        return connection
            .scalar("SELECT 1 FROM auth_factor WHERE user_id = ?1 AND status = 'verified' LIMIT 1", {userId})
            .has_value();
    });
    // Unlike sessions, a negative answer is remembered too, so factor changes must go through
    // factorsChanging to show at once.
    std::lock_guard lock(m_lock);
    if (epoch == m_factorEpoch) {
        if (m_secondFactor.size() >= maxRemembered)
            m_secondFactor.clear();
        m_secondFactor.insert_or_assign(userId, Remembered<bool> {verified, Clock::now() + rememberFor});
    }
    return verified;
}

void LiveSessions::factorsChanging(Connection& connection)
{
    connection.afterCommit([this] { forgetFactors(); });
}

void LiveSessions::forgetFactors()
{
    std::lock_guard lock(m_lock);
    m_secondFactor.clear();
    ++m_factorEpoch;
}

void LiveSessions::forget(const std::string& sessionId)
{
    std::lock_guard lock(m_lock);
    m_users.erase(sessionId);
    ++m_epoch;
}

} // namespace quillora::backend
