#include "data/local/async_mutex.h"

#include <QMetaObject>

namespace quillora::local::detail {

AsyncMutex::AsyncMutex() = default;

bool AsyncMutex::tryLock()
{
    if (m_locked)
        return false;
    m_locked = true;
    return true;
}

void AsyncMutex::unlock()
{
    if (m_waiters.empty()) {
        m_locked = false;
        return;
    }
    // The lock passes straight to the next waiter, so nobody can take it in between.
    const auto next = m_waiters.front();
    m_waiters.pop_front();
    QMetaObject::invokeMethod(
        &m_context, [next] { next.resume(); }, Qt::QueuedConnection);
}

} // namespace quillora::local::detail
