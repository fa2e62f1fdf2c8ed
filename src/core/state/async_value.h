#pragma once

#include "core/async/error_sink.h"

#include <QString>

#include <concepts>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace quillora::state {

// The state of a value that arrives asynchronously: loading, data or error. While it reloads (a
// dependency changed, the provider was invalidated) it is loading and still holds the previous data,
// so a screen keeps showing it; data and error replace it.
template <typename T> class AsyncValue {
public:
    using value_type = T;

    // Loading, with nothing to show yet.
    AsyncValue() = default;

    static AsyncValue loading() { return {}; }
    static AsyncValue data(T value)
    {
        AsyncValue result;
        result.m_value.emplace(std::move(value));
        result.m_loading = false;
        return result;
    }
    // `message` defaults to the exception's own text.
    static AsyncValue error(std::exception_ptr error, QString message = {})
    {
        AsyncValue result;
        result.m_loading = false;
        result.m_message = message.isEmpty() ? async::describeException(error) : std::move(message);
        result.m_error = std::move(error);
        return result;
    }
    // Loading again, keeping the data of `previous` if it has some.
    static AsyncValue reloading(const AsyncValue& previous)
    {
        AsyncValue result;
        result.m_value = previous.m_value;
        return result;
    }

    bool isLoading() const { return m_loading; }
    bool hasValue() const { return m_value.has_value(); }
    bool hasError() const { return m_error != nullptr; }

    // The data; rethrows the error when it failed, throws std::logic_error while there is none yet.
    const T& value() const
    {
        if (m_value)
            return *m_value;
        if (m_error)
            std::rethrow_exception(m_error);
        throw std::logic_error("AsyncValue::value() called while loading");
    }
    const T* valueOrNull() const { return m_value ? &*m_value : nullptr; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    std::exception_ptr error() const { return m_error; }
    const QString& errorMessage() const { return m_message; }

    // The same state with `f` applied to the data; an exception from `f` becomes the error.
    template <typename F> auto whenData(F&& f) const -> AsyncValue<std::invoke_result_t<F&, const T&>>
    {
        using U = std::invoke_result_t<F&, const T&>;
        if (m_error)
            return AsyncValue<U>::error(m_error, m_message);
        AsyncValue<U> result;
        if (m_value) {
            try {
                result = m_loading ? AsyncValue<U>::reloading(AsyncValue<U>::data(f(*m_value)))
                                   : AsyncValue<U>::data(f(*m_value));
            } catch (...) {
                return AsyncValue<U>::error(std::current_exception());
            }
        }
        return result;
    }

    friend bool operator==(const AsyncValue& a, const AsyncValue& b) requires std::equality_comparable<T>
    {
        return a.m_loading == b.m_loading && a.m_error == b.m_error && a.m_value == b.m_value;
    }

private:
    std::optional<T> m_value;
    std::exception_ptr m_error;
    QString m_message;
    bool m_loading = true;
};

} // namespace quillora::state
