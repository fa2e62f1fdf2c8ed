#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>

// Runs the event loop until a task has finished and hands over its value or rethrows its exception.
// (QCoro::waitFor never returns when the task throws.)
namespace task_wait {

template <typename T>
QCoro::Task<> settle(
    QCoro::Task<T>& task, std::optional<T>& value, std::exception_ptr& error, bool& done, QEventLoop& loop)
{
    try {
        value.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> settle(QCoro::Task<>& task, std::exception_ptr& error, bool& done, QEventLoop& loop)
{
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

} // namespace task_wait

template <typename T> T wait(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        task_wait::settle(task, error, done, loop);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> value;
        task_wait::settle(task, value, error, done, loop);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
}

template <typename T> T wait(QCoro::Task<T>& task)
{
    return wait(std::move(task));
}
