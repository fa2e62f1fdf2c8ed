#pragma once

#include "core/state/provider.h"

#include <QObject>

#include <concepts>

namespace quillora::state {

// The subscription of a watch, owned by the watching object (a child QObject): it ends with the
// owner. Delete it, or call cancel(), to stop earlier (to watch another family member, say).
class Watch final : public QObject {
public:
    Watch(QObject* owner, Subscription subscription);
    void cancel() { m_subscription.cancel(); }
    bool isActive() const { return m_subscription.isActive(); }

private:
    Subscription m_subscription;
};

// Calls `onChange(const T&)` at once with the value of `provider` and again on every change, on the
// UI thread, for as long as `owner` lives. The widget updates itself in place. An exception raised by
// the provider's factory (not an AsyncValue error, which is a value) goes to the error sink instead.
template <typename T, typename F>
Watch* watch(ProviderScope& scope, QObject* owner, const Provider<T>& provider, F onChange)
{
    static_assert(std::invocable<F&, const T&>, "a watch callback takes the provider's value as const T&");
    return new Watch(owner, scope.listen(provider, std::move(onChange), {.fireImmediately = true}));
}

// The same in the scope of `owner` (scopeFor): construct the widget with its parent before watching.
template <typename T, typename F> Watch* watch(QObject* owner, const Provider<T>& provider, F onChange)
{
    return watch(scopeFor(owner), owner, provider, std::move(onChange));
}

} // namespace quillora::state
