#pragma once

// Qt's moc reads <concepts> correctly only after a Qt header: keep this one first.
#include <QtGlobal>

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace quillora::state {

// What a live query is to the provider layer: a source of successive values. start() is called once;
// the source then calls `onValue` with its first value (at once, inside start(), or soon after) and
// again after every change, and `onError` when it fails. Both run on the UI thread. Destroying the
// source stops delivery; nothing is called after that.
template <typename T> class LiveSource {
public:
    using value_type = T;

    virtual ~LiveSource() = default;
    virtual void start(std::function<void(T)> onValue, std::function<void(std::exception_ptr)> onError) = 0;
};

template <typename T> class Stream;

namespace detail {

template <typename T, typename F> class MappedSource final : public LiveSource<std::invoke_result_t<F&, T>> {
    using U = std::invoke_result_t<F&, T>;

public:
    MappedSource(std::unique_ptr<LiveSource<T>> inner, F map)
        : m_inner(std::move(inner))
        , m_map(std::move(map))
    {
    }

    void start(std::function<void(U)> onValue, std::function<void(std::exception_ptr)> onError) override
    {
        m_inner->start(
            [this, onValue = std::move(onValue), onError](T value) {
                std::optional<U> mapped;
                try {
                    mapped.emplace(m_map(std::move(value)));
                } catch (...) {
                    onError(std::current_exception());
                    return;
                }
                onValue(std::move(*mapped));
            },
            onError);
    }

private:
    std::unique_ptr<LiveSource<T>> m_inner;
    F m_map;
};

template <typename T> class CallbackSource final : public LiveSource<T> {
public:
    using Start = std::function<std::function<void()>(std::function<void(T)>, std::function<void(std::exception_ptr)>)>;

    explicit CallbackSource(Start start)
        : m_start(std::move(start))
    {
    }
    ~CallbackSource() override
    {
        if (m_stop)
            m_stop();
    }
    void start(std::function<void(T)> onValue, std::function<void(std::exception_ptr)> onError) override
    {
        m_stop = m_start(std::move(onValue), std::move(onError));
    }

private:
    Start m_start;
    std::function<void()> m_stop;
};

} // namespace detail

// A live source not started yet, as repositories return it: `ref.stream(...)` starts it and turns
// its values into an AsyncValue. Move-only.
template <typename T> class Stream {
public:
    using value_type = T;

    template <typename Source>
    requires std::derived_from<Source, LiveSource<T>> Stream(std::unique_ptr<Source> source)
        : m_source(std::move(source))
    {
    }

    // A stream from a start function that receives the two callbacks and returns how to stop.
    static Stream create(typename detail::CallbackSource<T>::Start start)
    {
        return Stream(std::make_unique<detail::CallbackSource<T>>(std::move(start)));
    }

    // A stream that gives `value` once and never changes: what a repository returns while the
    // local database is not open.
    static Stream of(T value)
    {
        return create([value = std::move(value)](auto onValue, auto) {
            onValue(value);
            return std::function<void()>();
        });
    }

    // Each value passed through `map` (rows to a view, say); an exception from `map` is an error.
    template <typename F> auto map(F map) && -> Stream<std::invoke_result_t<F&, T>>
    {
        return Stream<std::invoke_result_t<F&, T>>(
            std::make_unique<detail::MappedSource<T, F>>(std::move(m_source), std::move(map)));
    }

    std::unique_ptr<LiveSource<T>> release() && { return std::move(m_source); }

private:
    std::unique_ptr<LiveSource<T>> m_source;
};

// Feeds streams by hand: every stream() it gives receives what is added afterwards. For sources
// built on callbacks or signals (an event stream) and for tests.
template <typename T> class StreamController {
    struct Sink {
        std::function<void(T)> onValue;
        std::function<void(std::exception_ptr)> onError;
        bool active = true;
    };
    using Sinks = std::vector<std::shared_ptr<Sink>>;

public:
    StreamController()
        : m_sinks(std::make_shared<Sinks>())
    {
    }

    Stream<T> stream() const
    {
        return Stream<T>::create([sinks = m_sinks](auto onValue, auto onError) {
            auto sink = std::make_shared<Sink>(Sink {std::move(onValue), std::move(onError)});
            sinks->push_back(sink);
            return [sinks, sink] {
                sink->active = false;
                std::erase(*sinks, sink);
            };
        });
    }

    void add(const T& value) const
    {
        for (const auto& sink : Sinks(*m_sinks))
            if (sink->active)
                sink->onValue(value);
    }
    void addError(std::exception_ptr error) const
    {
        for (const auto& sink : Sinks(*m_sinks))
            if (sink->active)
                sink->onError(error);
    }
    int listenerCount() const { return int(m_sinks->size()); }

private:
    std::shared_ptr<Sinks> m_sinks;
};

} // namespace quillora::state
