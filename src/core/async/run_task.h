#pragma once

#include <QEventLoop>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace quillora::async {

namespace detail {

template <typename T> using TaskResult = std::optional<std::conditional_t<std::is_void_v<T>, bool, T>>;

struct TaskOutcome {
    std::exception_ptr failure;
    bool done = false;
    QEventLoop loop;
};

// A plain function, not a lambda: its parameters live in the coroutine frame, while a lambda's captures
// would die with the closure at the end of the calling expression.
template <typename T> QCoro::Task<> settle(QCoro::Task<T>* task, TaskResult<T>* result, TaskOutcome* outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await *task;
            result->emplace(true);
        } else {
            result->emplace(co_await *task);
        }
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}

} // namespace detail

// Runs a task to its end on a local event loop and returns its value, or rethrows what it threw (QCoro's
// waitFor never returns from a task that throws). For tests, benchmarks and command-line tools; screens
// co_await instead.
template <typename T> T runTask(QCoro::Task<T>&& task)
{
    detail::TaskOutcome outcome;
    detail::TaskResult<T> result;
    auto waiting = detail::settle(&task, &result, &outcome);
    if (!outcome.done)
        outcome.loop.exec();
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace quillora::async
