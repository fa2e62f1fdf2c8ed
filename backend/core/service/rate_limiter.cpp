#include "service/rate_limiter.h"

#include <algorithm>

namespace quillora::backend {

namespace {

constexpr std::size_t sweepEvery = 1024;

} // namespace

RateLimiter::RateLimiter(int allowed, std::chrono::seconds window, Clock clock)
    : m_allowed(std::size_t(std::max(allowed, 1)))
    , m_window(window)
    , m_clock(std::move(clock))
{
}

int RateLimiter::acquire(const std::string& key)
{
    const auto now = m_clock();
    std::lock_guard guard(m_lock);
    if (++m_sinceSweep >= sweepEvery)
        forgetIdleKeys(now);
    auto& calls = m_calls[key];
    while (!calls.empty() && calls.front() + m_window <= now)
        calls.pop_front();
    if (calls.size() >= m_allowed) {
        const auto wait = std::chrono::ceil<std::chrono::seconds>(calls.front() + m_window - now);
        return std::max(1, int(wait.count()));
    }
    calls.push_back(now);
    return 0;
}

void RateLimiter::forgetIdleKeys(std::chrono::steady_clock::time_point now)
{
    m_sinceSweep = 0;
    for (auto it = m_calls.begin(); it != m_calls.end();) {
        if (it->second.empty() || it->second.back() + m_window <= now)
            it = m_calls.erase(it);
        else
            ++it;
    }
}

} // namespace quillora::backend
