/*
 * Keeps one row for each record with the number of wrong answers and the time of the first. A
 * claim calls requireOpen() before it checks the answer, then countWrong() and throws what that
 * returns, or forget() on success. The caller passes the time in seconds.
 */
#include "service/claim_tries.h"

#include "db/database.h"

#include <algorithm>

namespace quillora::backend {

// Zero or negative settings are raised to 1.
ClaimTries::ClaimTries(int allowed, int window)
    : m_allowed(std::max(1, allowed))
    , m_window(std::max(1, window))
{
}

const char* ClaimTries::tableStatement()
{
    return "CREATE TABLE IF NOT EXISTS claim_wrong_try (record TEXT PRIMARY KEY NOT NULL, "
           "tries INTEGER NOT NULL, first_unix INTEGER NOT NULL)";
}

void ClaimTries::requireOpen(Connection& connection, const std::string& record, std::int64_t now) const
{
    Statement counted = connection.prepare("SELECT tries, first_unix FROM claim_wrong_try WHERE record = ?1");
    counted.bind(1, record);
    if (!counted.step())
        return;
    const std::int64_t tries = counted.integer(0);
    const std::int64_t ends = counted.integer(1) + m_window;
    // With 5 tries in 900 seconds, the first at 1000, a call at 1600 is refused with 300 seconds
    // left; at 1900 the record is open, and countWrong() starts again at 1 from that same second.
    if (tries >= m_allowed && ends > now)
        throw ServiceError(429, "rate_limited", int(ends - now));
}

WrongAnswer ClaimTries::countWrong(
    Connection& connection, const std::string& record, std::int64_t now, ServiceError refusal) const
{
    // A window that has ended starts again with this try.
    connection
        .prepare("INSERT INTO claim_wrong_try (record, tries, first_unix) VALUES (?1, 1, ?2) "
                 "ON CONFLICT (record) DO UPDATE SET "
                 "tries = CASE WHEN claim_wrong_try.first_unix + ?3 <= ?2 THEN 1 ELSE claim_wrong_try.tries + 1 END, "
                 "first_unix = CASE WHEN claim_wrong_try.first_unix + ?3 <= ?2 THEN ?2 "
                 "ELSE claim_wrong_try.first_unix END")
        .bindAll({record, now, std::int64_t(m_window)})
        .run();
    return WrongAnswer(std::move(refusal));
}

void ClaimTries::forget(Connection& connection, const std::string& record) const
{
    connection.prepare("DELETE FROM claim_wrong_try WHERE record = ?1").bind(1, record).run();
}

} // namespace quillora::backend
