#pragma once

#include "core/async/clock.h"
#include "core/async/completion.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <stdexcept>

namespace quillora::async {

// Raised by withTimeout when the limit passes first.
class TimeoutException : public std::runtime_error {
public:
    explicit TimeoutException(std::chrono::milliseconds limit);
    std::chrono::milliseconds limit() const { return m_limit; }

private:
    std::chrono::milliseconds m_limit;
};

namespace detail {

template <typename T> QCoro::Task<> settle(QCoro::Task<T> task, Completion<T> done)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            done.resolve();
        } else {
            done.resolve(co_await std::move(task));
        }
    } catch (...) {
        done.reject(std::current_exception());
    }
}

} // namespace detail

// The result of `task`, or TimeoutException when `limit` passes first. A task cannot be stopped from
// outside: after a timeout it runs on and its result is dropped, so it must not touch anything that
// the caller frees on timeout.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit, Clock& timeSource = clock())
{
    Completion<T> done;
    detail::settle(std::move(task), done);
    const auto timer = done.isDone() ? nullptr : timeSource.startTimer(limit, [done, limit] {
        done.reject(std::make_exception_ptr(TimeoutException(limit)));
    });
    co_return co_await done;
}

// Completes after `delay` on `timeSource`.
QCoro::Task<> sleepFor(std::chrono::milliseconds delay, Clock& timeSource = clock());

} // namespace quillora::async
