#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>

namespace quillora::local::detail {

// Runs `work` on the pool and gives its result (or the exception it threw, unchanged) as a future.
template <typename Work> QFuture<std::invoke_result_t<Work&>> runInPool(QThreadPool& pool, Work work)
{
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    auto shared = std::make_shared<Work>(std::move(work));
    pool.start([promise, shared] {
        try {
            if constexpr (std::is_void_v<Result>)
                (*shared)();
            else
                promise->addResult((*shared)());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace quillora::local::detail
