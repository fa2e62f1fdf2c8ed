#pragma once

#include "core/async/error_sink.h"

#include <qcoro/qcorotask.h>

#include <concepts>
#include <functional>

namespace quillora::async {

namespace detail {

template <typename T> QCoro::Task<> runToEnd(QCoro::Task<T> task, QString context)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportError(std::current_exception(), context);
    }
}

template <typename F> QCoro::Task<> callToEnd(F coroutine, QString context)
{
    // `coroutine` lives in this frame, so the captures of a lambda coroutine stay valid until it ends.
    try {
        co_await std::invoke(coroutine);
    } catch (...) {
        reportError(std::current_exception(), context);
    }
}

} // namespace detail

// Starts work from a slot or a callback that cannot await it. The task runs to its end on its own; an
// exception it raises goes to the error sink (with `context`) instead of ending the process.
//
// Prefer the callable form for lambdas: the lambda object is kept alive until its coroutine ends,
// whereas `run([this] () -> QCoro::Task<> { ... }())` destroys the lambda (and its captures) at the
// first suspension. A task that may outlive the widget that started it checks a guard after each
// co_await before touching the widget:
//
//     async::run([self = QPointer(this), id] () -> QCoro::Task<> {
//         const auto rows = co_await ClassRepository::rowsOf(id);
//         if (!self)
//             co_return;              // the page was closed meanwhile
//         self->m_table->setRows(rows);
//     }, u"class list"_s);
template <typename T> void run(QCoro::Task<T> task, QString context = {})
{
    detail::runToEnd(std::move(task), std::move(context));
}

template <typename F>
requires std::invocable<F&>
void run(F coroutine, QString context = {})
{
    detail::callToEnd(std::move(coroutine), std::move(context));
}

} // namespace quillora::async
