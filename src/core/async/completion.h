#pragma once

// Qt's moc reads <concepts> correctly only after a Qt header: keep this one first.
#include <QtGlobal>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace quillora::async {

// A result that arrives once, from a callback, and is awaited once: the bridge between callback
// interfaces (a plug-in reply, a timer) and coroutines. Copies share the same result, so the copy a
// callback captures may outlive the awaiting coroutine. A result that is already there when the
// coroutine awaits it is taken without suspending; later results resume the coroutine inside the
// call to resolve() or reject(). Only the first result counts.
template <typename T = void> class Completion {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;

    struct State {
        std::optional<Stored> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };

public:
    Completion()
        : m_state(std::make_shared<State>())
    {
    }

    bool isDone() const { return m_state->value.has_value() || m_state->error; }

    template <typename U = T>
    requires(!std::is_void_v<U>) bool resolve(U value) const
    {
        if (isDone())
            return false;
        m_state->value.emplace(std::move(value));
        wake();
        return true;
    }

    bool resolve() const requires std::is_void_v<T>
    {
        if (isDone())
            return false;
        m_state->value.emplace(true);
        wake();
        return true;
    }

    bool reject(std::exception_ptr error) const
    {
        if (isDone())
            return false;
        m_state->error = std::move(error);
        wake();
        return true;
    }

    auto operator co_await() const noexcept
    {
        struct Awaiter {
            std::shared_ptr<State> state;

            bool await_ready() const noexcept { return state->value.has_value() || state->error; }
            void await_suspend(std::coroutine_handle<> waiter) noexcept { state->waiter = waiter; }
            T await_resume()
            {
                if (state->error)
                    std::rethrow_exception(state->error);
                if constexpr (!std::is_void_v<T>)
                    return std::move(*state->value);
            }
        };
        return Awaiter {m_state};
    }

private:
    void wake() const
    {
        if (auto waiter = std::exchange(m_state->waiter, {}))
            waiter.resume();
    }

    std::shared_ptr<State> m_state;
};

} // namespace quillora::async
