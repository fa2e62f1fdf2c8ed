#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace quillora::backend {

class Connection;

// Counts calls per key in a sliding window and refuses a key that has used up its allowance. Counted in the
// store, so that a restart or another server on the same store keeps the one count: a row per key and slice of
// the window (a tenth of it), bumped by one upsert. A key is refused while the slices that reach into the last
// window hold `allowed` calls, so no span of the window's length ever holds more; a slice leaves the count whole,
// at most a tenth of the window after its first call would have. Keys are stored as keyed digests: the
// identifiers they name (e-mail addresses, phones, codes) stay out of the store. Runs inside the caller's write
// transaction.
class RateLimiter {
public:
    // `name` keeps this limiter's keys apart from those of the others; `digestKey` is the secret of the digests.
    RateLimiter(std::string name, int allowed, int windowSeconds, std::string digestKey);

    // Records a call of `key` at `now` (Unix seconds) and answers zero, or, when the key has no allowance left,
    // records nothing and answers the seconds until it has again (at least 1).
    int acquire(Connection& connection, const std::string& key, std::int64_t now) const;

    // The statements that create the table of the counts.
    static std::vector<const char*> tableStatements();

private:
    std::string m_name;
    std::int64_t m_allowed;
    std::int64_t m_window;
    std::int64_t m_slice;
    std::string m_digestKey;
    mutable std::atomic<unsigned> m_sinceSweep {0};
};

} // namespace quillora::backend
