#pragma once

// Qt's moc reads <concepts> correctly only after a Qt header: keep this one first.
#include <QtGlobal>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillora::async {

// A result that arrives once, from a callback or from shared work, and that any number of coroutines await:
// the bridge between callback interfaces (a plug-in reply, a timer) and coroutines, and work shared by every
// caller that asks for it while it runs (one download for many readers). Copies share the same result, so the
// copy a callback captures may outlive the awaiting coroutine. A result that is already there when a coroutine
// awaits it is taken without suspending; the waiters of a later result resume inside resolve() or reject(), in
// the order they started waiting, each with its own copy (a result that cannot be copied is moved to its one
// waiter). Only the first result counts.
template <typename T = void> class Completion {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;

    struct State {
        std::optional<Stored> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    Completion()
        : m_state(std::make_shared<State>())
    {
    }

    bool isDone() const { return m_state->value.has_value() || m_state->error; }
    int waiterCount() const { return int(m_state->waiters.size()); }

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
            void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
            T await_resume()
            {
                if (state->error)
                    std::rethrow_exception(state->error);
                if constexpr (std::is_void_v<T>)
                    return;
                else if constexpr (std::is_copy_constructible_v<T>)
                    return *state->value;
                else
                    return std::move(*state->value);
            }
        };
        return Awaiter {m_state};
    }

private:
    void wake() const
    {
        // The state outlives the loop even when a resumed waiter drops the last other copy.
        const auto keep = m_state;
        for (auto waiter : std::exchange(keep->waiters, {}))
            waiter.resume();
    }

    std::shared_ptr<State> m_state;
};

} // namespace quillora::async
