#pragma once

#include "core/async/run.h"
#include "core/state/stream.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <type_traits>

namespace quillora::state {

namespace detail {

template <typename> struct TaskResultOf;
template <typename U> struct TaskResultOf<QCoro::Task<U>> {
    using type = U;
};

} // namespace detail

// Each value of `stream` passed through `map`, a coroutine (a second query after a live query's result, say).
// Only the newest value's result is delivered: one whose mapping finishes after a newer value came is dropped.
// A failing mapping is an error of the stream.
template <typename T, typename F> auto asyncMap(Stream<T> stream, F map)
{
    using U = typename detail::TaskResultOf<std::invoke_result_t<F&, T>>::type;
    struct Progress {
        quint64 generation = 0;
        bool active = true;
    };
    const std::shared_ptr<LiveSource<T>> inner = std::move(stream).release();
    return Stream<U>::create([inner, map = std::move(map)](auto onValue, auto onError) {
        const auto progress = std::make_shared<Progress>();
        inner->start(
            [progress, map, onValue, onError](T value) {
                const quint64 generation = ++progress->generation;
                const auto current
                    = [progress, generation] { return progress->active && progress->generation == generation; };
                async::run([map, onValue, onError, current, value = std::move(value)]() mutable -> QCoro::Task<> {
                    std::exception_ptr failure;
                    try {
                        U mapped = co_await map(std::move(value));
                        if (current())
                            onValue(std::move(mapped));
                        co_return;
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    if (current())
                        onError(failure);
                });
            },
            [progress, onError](std::exception_ptr error) {
                if (progress->active)
                    onError(error);
            });
        return std::function<void()>([progress] { progress->active = false; });
    });
}

} // namespace quillora::state
