#pragma once

#include "core/state/async_value.h"
#include "core/state/detail/node_base.h"
#include "core/state/signal_stream.h"
#include "core/state/stream.h"

#include <qcoro/qcorotask.h>

#include <concepts>
#include <functional>
#include <memory>

namespace quillora::state {

template <typename T> class Provider;

// What a provider's factory (and a notifier) uses to reach other providers. It belongs to one value
// in one scope: watch() and the stream/task adapters register things on the current computation,
// which are dropped when the value is recomputed or disposed.
class Ref {
public:
    explicit Ref(detail::NodeBase& node)
        : m_node(&node)
    {
    }

    // The value of `provider`; this value is recomputed whenever that one changes. Only while computing.
    template <typename T> T watch(const Provider<T>& provider);
    // The value of `provider` once, without watching it.
    template <typename T> T read(const Provider<T>& provider) const;
    // Calls `onChange(const T&)` on every change of `provider` (not at once) until this value is
    // recomputed or disposed; keeps `provider` alive meanwhile.
    template <typename T, typename F> void listen(const Provider<T>& provider, F onChange);
    template <typename T> void invalidate(const Provider<T>& provider) const;
    // Recomputes this value (at once when listened to, else when next read).
    void invalidateSelf() const
    {
        // An operation of its own, so that a call from outside any computation (an event) is announced too.
        const detail::Operation operation;
        m_node->invalidate();
    }
    // Called when this value is recomputed or disposed, newest first.
    void onDispose(std::function<void()> callback) const { m_node->onDispose(std::move(callback)); }

    // Starts `stream` for this value and gives its state: the first value when the source delivered it
    // at once, else loading (keeping this provider's previous data). Later values and errors update
    // this provider. The provider's value type must be AsyncValue<T>.
    template <typename T> AsyncValue<T> stream(Stream<T> stream);
    template <typename Source>
    requires std::derived_from<Source, LiveSource<typename Source::value_type>> AsyncValue<typename Source::value_type>
    stream(std::unique_ptr<Source> source)
    {
        return stream(Stream<typename Source::value_type>(std::move(source)));
    }
    // A live query of the local store, as `ref.stream(db.watch(sql, params))`.
    template <SignalLiveQuery Query> auto stream(std::unique_ptr<Query> query)
    {
        return stream(liveStream(std::move(query)));
    }
    // The same for a task: loading (keeping the previous data) until it ends with data or an error.
    template <typename T> AsyncValue<T> task(QCoro::Task<T> task);

    ProviderScope& scope() const { return m_node->scope(); }

private:
    template <typename T> auto& asyncNode(const char* adapter) const;

    detail::NodeBase* m_node;
};

} // namespace quillora::state
