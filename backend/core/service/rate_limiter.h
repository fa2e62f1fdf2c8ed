#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quillora::backend {

// Counts calls per key in a sliding window and refuses a key that has used up its allowance. Kept in memory:
// a restart forgets the counts, which is fine for limits meant to stop guessing.
class RateLimiter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    RateLimiter(int allowed, std::chrono::seconds window, Clock clock = &std::chrono::steady_clock::now);

    // Records a call of `key` and answers zero, or, when the key has no allowance left, records nothing and
    // answers the seconds until it has again (at least 1).
    int acquire(const std::string& key);

private:
    void forgetIdleKeys(std::chrono::steady_clock::time_point now);

    const std::size_t m_allowed;
    const std::chrono::seconds m_window;
    const Clock m_clock;
    std::mutex m_lock;
    std::unordered_map<std::string, std::deque<std::chrono::steady_clock::time_point>> m_calls;
    std::size_t m_sinceSweep = 0;
};

} // namespace quillora::backend
