#pragma once

#include "core/state/detail/node_base.h"
#include "core/state/ref.h"

#include <concepts>
#include <exception>
#include <functional>
#include <optional>

namespace quillora::state::detail {

// A node holding a value of type T, or the exception its factory raised.
template <typename T> class Node : public NodeBase {
public:
    Node(ProviderScope& scope, Key key, Lifetime lifetime)
        : NodeBase(scope, std::move(key), lifetime, typeid(T))
    {
    }

    // The up-to-date value; rethrows the factory's exception.
    const T& value()
    {
        ensureFresh();
        if (m_failure)
            std::rethrow_exception(m_failure);
        return *m_value;
    }

    // The value as it stands, without recomputing: the previous one during a computation.
    const T* current() const { return m_value ? &*m_value : nullptr; }

    // Replaces the value from outside a computation (a set, a notifier, a stream).
    void setValue(T value)
    {
        const auto self = shared_from_this();
        const Operation operation;
        if (isComputing())
            throw std::logic_error("A provider's value cannot be set while it computes it");
        ensureFresh();
        if (store(std::move(value)))
            valueChanged();
    }

    Ref& ref() { return m_ref; }

protected:
    bool store(T value)
    {
        if constexpr (std::equality_comparable<T>) {
            if (!m_failure && m_value && *m_value == value)
                return false;
        }
        m_failure = nullptr;
        m_value.emplace(std::move(value));
        return true;
    }

    bool storeFailure(std::exception_ptr failure)
    {
        m_failure = std::move(failure);
        return true;
    }

    Ref m_ref {*this};

private:
    std::optional<T> m_value;
    std::exception_ptr m_failure;
};

// A node whose value comes from a factory.
template <typename T> class ComputedNode final : public Node<T> {
public:
    ComputedNode(ProviderScope& scope, Key key, Lifetime lifetime, std::function<T(Ref&)> factory)
        : Node<T>(scope, std::move(key), lifetime)
        , m_factory(std::move(factory))
    {
    }

protected:
    bool compute() override
    {
        try {
            return this->store(m_factory(this->m_ref));
        } catch (...) {
            return this->storeFailure(std::current_exception());
        }
    }

private:
    std::function<T(Ref&)> m_factory;
};

} // namespace quillora::state::detail
