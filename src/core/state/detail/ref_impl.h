/*
 * Connects a provider's computation to other providers and to asynchronous sources. Watching
 * records a dependency, reading does not, and subscriptions, streams and tasks are handed to the
 * node, which drops them at its next computation or disposal. For a stream or task, an AsyncSlot
 * turns results into AsyncValue states: those that come before the adapter returns become its
 * return value, later ones are set on the node. The callbacks hold the slot weakly, so dropping it
 * is what cuts off an outdated computation.
 */
#pragma once

// The template members of Ref; included by provider.h.

#include "core/state/provider_scope.h"

#include <QMetaObject>

#include <optional>
#include <stdexcept>
#include <string>

namespace quillora::state {

namespace detail {

// Carries the results of one computation's stream or task to its node. The node keeps it for as long
// as that computation stands; results that come after it is dropped are ignored.
template <typename T> class AsyncSlot final : public std::enable_shared_from_this<AsyncSlot<T>> {
public:
    explicit AsyncSlot(Node<AsyncValue<T>>& node)
        : m_node(&node)
    {
    }

    void deliver(AsyncValue<T> value)
    {
        // The node is still computing and cannot be set, so the value is parked for started(). A
        // source that reports 1 and then 2 while it starts leaves only 2.
        if (m_starting) {
            m_immediate.emplace(std::move(value));
            return;
        }
        // The queued call holds the slot weakly too: if the provider is recomputed before it runs,
        // the value is discarded.
        if (m_node->isComputing()) {
            // Arrived while the provider computes, after the adapter returned: apply it afterwards.
            QMetaObject::invokeMethod(
                &ScopeAccess::context(m_node->scope()),
                [weak = this->weak_from_this(), value = std::move(value)]() mutable {
                    if (const auto slot = weak.lock())
                        slot->deliver(std::move(value));
                },
                Qt::QueuedConnection);
            return;
        }
        try {
            m_node->setValue(std::move(value));
        } catch (...) {
            async::reportError(std::current_exception(), QStringLiteral("provider update"));
        }
    }

    // What the adapter returns: a value delivered at once, else loading with the previous data.
    AsyncValue<T> started()
    {
        // From here on deliver() goes to the node, so this must be called after the source or task
        // was started.
        m_starting = false;
        if (m_immediate)
            return std::move(*m_immediate);
        // During a computation current() is still the earlier state. Data 5 gives loading with 5;
        // an error gives loading without data, because the error had already replaced the 5.
        const AsyncValue<T>* previous = m_node->current();
        return previous ? AsyncValue<T>::reloading(*previous) : AsyncValue<T>::loading();
    }

private:
    Node<AsyncValue<T>>* m_node;
    bool m_starting = true;
    std::optional<AsyncValue<T>> m_immediate;
};

// Holds the slot weakly, so a recomputation does not stop the task but its result then goes
// nowhere. Delivery stays outside the try block, so only the task's own exception becomes the
// error state.
template <typename T> QCoro::Task<> deliverTask(QCoro::Task<T> task, std::weak_ptr<AsyncSlot<T>> slot)
{
    std::optional<AsyncValue<T>> outcome;
    try {
        outcome.emplace(AsyncValue<T>::data(co_await std::move(task)));
    } catch (...) {
        outcome.emplace(AsyncValue<T>::error(std::current_exception()));
    }
    if (const auto target = slot.lock())
        target->deliver(std::move(*outcome));
}

} // namespace detail

template <typename T> T Ref::watch(const Provider<T>& provider)
{
    const detail::Operation operation;
    if (!m_node->isComputing())
        throw std::logic_error("Ref::watch is only allowed while the provider computes its value; use read");
    const auto dependency = detail::ScopeAccess::node<T>(m_node->scope(), provider.key());
    // Refreshed before it is registered: a dependency that changed value after registration would
    // mark this running computation dirty and make it run again for nothing.
    dependency->ensureFresh();
    // Registered before value() can rethrow, so a provider that failed because of this dependency
    // is still recomputed when the dependency recovers.
    m_node->watchDependency(dependency);
    return dependency->value();
}

template <typename T> T Ref::read(const Provider<T>& provider) const
{
    // The result is copied before the operation closes, so a node that nothing else uses cannot be
    // disposed before the copy is made.
    const detail::Operation operation;
    return detail::ScopeAccess::node<T>(m_node->scope(), provider.key())->value();
}

template <typename T, typename F> void Ref::listen(const Provider<T>& provider, F onChange)
{
    // The node owns the subscription, so it ends when the provider is recomputed and the factory
    // has to call listen again.
    m_node->keep(std::make_shared<Subscription>(m_node->scope().listen(provider, std::move(onChange))));
}

template <typename T> void Ref::invalidate(const Provider<T>& provider) const
{
    m_node->scope().invalidate(provider);
}

template <typename T> auto& Ref::asyncNode(const char* adapter) const
{
    if (!m_node->isComputing())
        throw std::logic_error(
            std::string("Ref::") + adapter + " is only allowed while the provider computes its value");
    // The cast below is unchecked, so the type must match exactly: delivering int needs a node of
    // AsyncValue<int>.
    if (m_node->valueType() != typeid(AsyncValue<T>))
        throw std::logic_error(
            std::string("Ref::") + adapter + " needs a provider whose value is the AsyncValue of what it delivers");
    return static_cast<detail::Node<AsyncValue<T>>&>(*m_node);
}

template <typename T> AsyncValue<T> Ref::stream(Stream<T> stream)
{
    auto& node = asyncNode<T>("stream");
    const std::shared_ptr<LiveSource<T>> source = std::move(stream).release();
    const auto slot = std::make_shared<detail::AsyncSlot<T>>(node);
    // Released newest first: the slot goes before the source, so a source that reports while it
    // stops reaches nothing.
    node.keep(source);
    node.keep(slot);
    // A strong pointer in the callbacks would let the source keep the slot alive after the node
    // dropped it.
    const std::weak_ptr<detail::AsyncSlot<T>> target = slot;
    source->start(
        [target](T value) {
            if (const auto slot = target.lock())
                slot->deliver(AsyncValue<T>::data(std::move(value)));
        },
        [target](std::exception_ptr error) {
            if (const auto slot = target.lock())
                slot->deliver(AsyncValue<T>::error(std::move(error)));
        });
    return slot->started();
}

template <typename T> AsyncValue<T> Ref::task(QCoro::Task<T> task)
{
    static_assert(!std::is_void_v<T>, "Ref::task needs a task that gives a value");
    auto& node = asyncNode<T>("task");
    const auto slot = std::make_shared<detail::AsyncSlot<T>>(node);
    node.keep(slot);
    // A task that has already finished delivers during this call, and started() then returns its
    // result instead of loading.
    detail::deliverTask(std::move(task), std::weak_ptr<detail::AsyncSlot<T>>(slot));
    return slot->started();
}

} // namespace quillora::state
