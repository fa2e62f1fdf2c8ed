#pragma once

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <deque>

namespace QCoro::detail {
template <typename T> struct awaiter_type;
} // namespace QCoro::detail

namespace quillora::local::detail {

// A lock for coroutines on one thread: `co_await mutex.lock()` completes at once when the lock is free and
// otherwise when every earlier holder has let go, in the order they asked. The guard releases it.
class AsyncMutex {
public:
    class Guard {
    public:
        Guard() = default;
        explicit Guard(AsyncMutex* mutex)
            : m_mutex(mutex)
        {
        }
        Guard(Guard&& other) noexcept
            : m_mutex(std::exchange(other.m_mutex, nullptr))
        {
        }
        Guard& operator=(Guard&& other) noexcept
        {
            if (this != &other) {
                release();
                m_mutex = std::exchange(other.m_mutex, nullptr);
            }
            return *this;
        }
        ~Guard() { release(); }
        void release()
        {
            if (auto* mutex = std::exchange(m_mutex, nullptr))
                mutex->unlock();
        }

    private:
        AsyncMutex* m_mutex = nullptr;
    };

    struct LockRequest {
        AsyncMutex* mutex;
    };

    class Awaiter {
    public:
        explicit Awaiter(LockRequest request)
            : m_mutex(request.mutex)
        {
        }
        bool await_ready() const noexcept { return m_mutex->tryLock(); }
        void await_suspend(std::coroutine_handle<> handle) { m_mutex->m_waiters.push_back(handle); }
        Guard await_resume() noexcept { return Guard(m_mutex); }

    private:
        AsyncMutex* m_mutex;
    };

    AsyncMutex();
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    LockRequest lock() { return {this}; }
    bool tryLock();
    bool isLocked() const { return m_locked; }

private:
    void unlock();

    bool m_locked = false;
    std::deque<std::coroutine_handle<>> m_waiters;
    // Waiters are resumed from the event loop, never inside the releasing call; dropped if the mutex goes.
    QObject m_context;
};

} // namespace quillora::local::detail

template <> struct QCoro::detail::awaiter_type<quillora::local::detail::AsyncMutex::LockRequest> {
    using type = quillora::local::detail::AsyncMutex::Awaiter;
};
