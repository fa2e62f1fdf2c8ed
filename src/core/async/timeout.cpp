/*
 * Builds the text of the timeout error and lets a coroutine await a clock timer.
 */
#include "core/async/timeout.h"

#include <string>

namespace quillora::async {

TimeoutException::TimeoutException(std::chrono::milliseconds limit)
    : std::runtime_error("Timed out after " + std::to_string(limit.count()) + " ms")
    , m_limit(limit)
{
}

QCoro::Task<> sleepFor(std::chrono::milliseconds delay, Clock& timeSource)
{
    Completion<> done;
    // Held across the await: destroying the timer would drop its callback.
    const auto timer = timeSource.startTimer(delay, [done] { done.resolve(); });
    co_await done;
}

} // namespace quillora::async
