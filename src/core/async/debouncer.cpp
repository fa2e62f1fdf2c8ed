#include "core/async/debouncer.h"

#include "core/async/error_sink.h"

namespace quillora::async {

Debouncer::Debouncer(std::chrono::milliseconds delay, std::function<void()> action, Clock& timeSource)
    : m_delay(delay)
    , m_action(std::move(action))
    , m_clock(timeSource)
{
}

void Debouncer::trigger()
{
    m_timer = m_clock.startTimer(m_delay, [this] { fire(); });
}

void Debouncer::cancel()
{
    m_timer.reset();
}

void Debouncer::flush()
{
    if (isPending())
        fire();
}

void Debouncer::fire()
{
    // The action may destroy this debouncer (closing its form): take what it needs first.
    const auto timer = std::move(m_timer);
    const auto action = m_action;
    try {
        action();
    } catch (...) {
        reportError(std::current_exception(), QStringLiteral("debounced action"));
    }
}

} // namespace quillora::async
