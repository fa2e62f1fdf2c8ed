#pragma once

#include "core/async/completion.h"
#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "core/state/provider_scope.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

namespace quillora::state {

// The value of an asynchronous provider once it is no longer loading: its data, or its error thrown. Reading it
// keeps the provider alive while waiting. The waiting coroutine goes on from the event loop, never from inside the
// provider's change notification.
template <typename T> QCoro::Task<T> settled(ProviderScope& scope, Provider<AsyncValue<T>> provider)
{
    const AsyncValue<T> now = scope.read(provider);
    if (!now.isLoading())
        co_return now.value();
    const async::Completion<AsyncValue<T>> done;
    const Subscription subscription = scope.listen(provider, [done](const AsyncValue<T>& value) {
        if (value.isLoading())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done, value] { done.resolve(value); }, Qt::QueuedConnection);
    });
    const AsyncValue<T> value = co_await done;
    co_return value.value();
}

} // namespace quillora::state
