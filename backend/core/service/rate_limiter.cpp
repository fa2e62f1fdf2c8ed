/*
 * Limits calls by summing a key's live rows in rate_count, one row per time slice, and then either
 * refusing the call or adding it to the current slice. The sum is read first and the row is
 * written after, so both must sit in one write transaction, or two servers could each let the last
 * call through. One table serves limiters of different names.
 */
#include "service/rate_limiter.h"

#include "crypto/encoding.h"
#include "db/database.h"

#include <algorithm>

namespace quillora::backend {

namespace {

constexpr unsigned sweepEvery = 512;
constexpr std::int64_t slicesPerWindow = 10;

} // namespace

RateLimiter::RateLimiter(std::string name, int allowed, int windowSeconds, std::string digestKey)
    : m_name(std::move(name))
    , m_allowed(std::max(allowed, 1))
    , m_window(std::max(windowSeconds, 1))
    , m_slice(std::max<std::int64_t>(m_window / slicesPerWindow, 1))
    , m_digestKey(std::move(digestKey))
{
}

std::vector<const char*> RateLimiter::tableStatements()
{
    return {"CREATE TABLE IF NOT EXISTS rate_count (key TEXT NOT NULL, slice_start INTEGER NOT NULL, "
            "counted_until INTEGER NOT NULL, calls INTEGER NOT NULL, PRIMARY KEY (key, slice_start))",
        "CREATE INDEX IF NOT EXISTS rate_count_until_idx ON rate_count (counted_until)"};
}

int RateLimiter::acquire(Connection& connection, const std::string& key, std::int64_t now) const
{
    // Keys of idle callers are dropped now and then, by whichever server comes by.
    if (++m_sinceSweep % sweepEvery == 0)
        connection.prepare("DELETE FROM rate_count WHERE counted_until <= ?1").bind(1, now).run();
    const std::string stored = hexEncode(hmacSha256(m_digestKey, m_name + '\n' + key));
    std::int64_t calls = 0;
    std::int64_t firstLeaves = 0;
    {
        Statement counted
            = connection.prepare("SELECT calls, counted_until FROM rate_count WHERE key = ?1 AND counted_until > ?2");
        counted.bindAll({stored, now});
        while (counted.step()) {
            calls += counted.integer(0);
            const std::int64_t until = counted.integer(1);
            // The earliest end among the live slices, since that is when the first counted calls
            // drop out and a refused key may try again.
            firstLeaves = firstLeaves == 0 ? until : std::min(firstLeaves, until);
        }
    }
    if (calls >= m_allowed)
        return int(std::max<std::int64_t>(firstLeaves - now, 1));
    // With a window of 600 the slice is 60: a call at 1234 falls in slice 1200 and counts until
    // 1860. Later calls in that slice only raise its count.
    const std::int64_t sliceStart = now - now % m_slice;
    connection
        .prepare("INSERT INTO rate_count (key, slice_start, counted_until, calls) VALUES (?1, ?2, ?3, 1) "
                 "ON CONFLICT (key, slice_start) DO UPDATE SET calls = rate_count.calls + 1")
        .bindAll({stored, sliceStart, sliceStart + m_slice + m_window})
        .run();
    return 0;
}

} // namespace quillora::backend
