#pragma once

#include "core/state/stream.h"

#include <QObject>

#include <exception>
#include <memory>
#include <type_traits>

namespace quillora::state {

namespace detail {

// Owns a QObject that reports by signals. The object is deleted with the source, or later (deleteLater)
// when the source goes while the object is emitting, so the emitter never runs on a deleted object.
template <typename Q, typename A> class SignalSource final : public LiveSource<std::decay_t<A>> {
    using T = std::decay_t<A>;

public:
    SignalSource(std::unique_ptr<Q> object, void (Q::*valueSignal)(A), void (Q::*errorSignal)(std::exception_ptr))
        : m_object(std::move(object))
        , m_valueSignal(valueSignal)
        , m_errorSignal(errorSignal)
    {
    }

    ~SignalSource() override
    {
        QObject::disconnect(m_valueConnection);
        QObject::disconnect(m_errorConnection);
        if (*m_delivering > 0)
            m_object.release()->deleteLater();
    }

    void start(std::function<void(T)> onValue, std::function<void(std::exception_ptr)> onError) override
    {
        Q* const object = m_object.get();
        m_valueConnection
            = QObject::connect(object, m_valueSignal, object, [delivering = m_delivering, onValue](A value) {
                  const Delivery delivery(*delivering);
                  onValue(T(value));
              });
        m_errorConnection = QObject::connect(
            object, m_errorSignal, object, [delivering = m_delivering, onError](std::exception_ptr error) {
                const Delivery delivery(*delivering);
                onError(error);
            });
    }

private:
    struct Delivery {
        explicit Delivery(int& depth)
            : depth(depth)
        {
            ++depth;
        }
        ~Delivery() { --depth; }
        int& depth;
    };

    std::unique_ptr<Q> m_object;
    void (Q::*m_valueSignal)(A);
    void (Q::*m_errorSignal)(std::exception_ptr);
    std::shared_ptr<int> m_delivering = std::make_shared<int>(0);
    QMetaObject::Connection m_valueConnection;
    QMetaObject::Connection m_errorConnection;
};

} // namespace detail

// A stream of what `object` reports through `valueSignal`, failing through `errorSignal`. The stream
// owns the object; delivery stops when the stream goes.
template <typename Q, typename A>
Stream<std::decay_t<A>> streamFromSignals(
    std::unique_ptr<Q> object, void (Q::*valueSignal)(A), void (Q::*errorSignal)(std::exception_ptr))
{
    return Stream<std::decay_t<A>>(
        std::make_unique<detail::SignalSource<Q, A>>(std::move(object), valueSignal, errorSignal));
}

// The shape of the local store's live queries: a QObject with resultReady(rows) and errorOccurred(error).
template <typename Q>
concept SignalLiveQuery = std::derived_from<Q, QObject> && requires
{
    &Q::resultReady;
    &Q::errorOccurred;
};

// `db.watch(...)` as a stream: `liveStream(db.watch(sql, params)).map(toView)`.
template <SignalLiveQuery Q> auto liveStream(std::unique_ptr<Q> query)
{
    return streamFromSignals(std::move(query), &Q::resultReady, &Q::errorOccurred);
}

} // namespace quillora::state
