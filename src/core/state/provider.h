#pragma once

#include "core/state/provider_scope.h"

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>

namespace quillora::state {

namespace detail {

template <typename T> class ComputedDefinition final : public DefinitionBase {
public:
    ComputedDefinition(std::function<T(Ref&)> factory, Lifetime lifetime)
        : DefinitionBase(lifetime)
        , m_factory(std::move(factory))
    {
    }
    std::shared_ptr<NodeBase> makeNode(ProviderScope& scope, const Key& key) const override
    {
        return std::make_shared<ComputedNode<T>>(scope, key, lifetime, m_factory);
    }

private:
    std::function<T(Ref&)> m_factory;
};

// A factory of a family member, bound to the member's argument.
template <typename T, typename Arg>
std::function<T(Ref&)> bindArgument(std::function<T(Ref&, const Arg&)> factory, const Key& key)
{
    return [factory = std::move(factory), argument = key.argument](
               Ref& ref) { return factory(ref, static_cast<const ArgHolder<Arg>&>(*argument).value); };
}

template <typename T, typename Arg> class FamilyDefinition final : public DefinitionBase {
public:
    FamilyDefinition(std::function<T(Ref&, const Arg&)> factory, Lifetime lifetime)
        : DefinitionBase(lifetime)
        , m_factory(std::move(factory))
    {
    }
    std::shared_ptr<NodeBase> makeNode(ProviderScope& scope, const Key& key) const override
    {
        return std::make_shared<ComputedNode<T>>(scope, key, lifetime, bindArgument(m_factory, key));
    }

private:
    std::function<T(Ref&, const Arg&)> m_factory;
};

} // namespace detail

// A handle to a provider: how to make a value of type T in a scope. Providers are constant globals,
// `inline const auto schoolListProvider = state::provider(...)`; a family member is a handle too.
// Handles are cheap to copy and compare by the provider (and argument) they stand for.
template <typename T> class Provider {
public:
    using value_type = T;

    explicit Provider(
        std::shared_ptr<const detail::DefinitionBase> definition, std::shared_ptr<const detail::ArgBase> argument = {})
        : m_definition(std::move(definition))
        , m_key(m_definition.get(), std::move(argument))
    {
    }

    const detail::Key& key() const { return m_key; }
    Lifetime lifetime() const { return m_definition->lifetime; }

    // In the scope that lists it, the provider gives `value`.
    Override overrideWithValue(T value) const
    {
        return overrideWith([value = std::move(value)](Ref&) { return value; });
    }
    // In the scope that lists it, the provider's value comes from `factory`.
    Override overrideWith(std::function<T(Ref&)> factory) const
    {
        return Override(
            m_key, [factory = std::move(factory), lifetime = lifetime()](ProviderScope& scope, const detail::Key& key) {
                return std::shared_ptr<detail::NodeBase>(
                    std::make_shared<detail::ComputedNode<T>>(scope, key, lifetime, factory));
            });
    }
    // The provider's own factory, run in the scope that lists it, so that it sees that scope's overrides.
    Override inScope() const
    {
        return Override(m_key, [definition = m_definition](ProviderScope& scope, const detail::Key& key) {
            return definition->makeNode(scope, key);
        });
    }

    friend bool operator==(const Provider& a, const Provider& b) { return a.m_key == b.m_key; }

protected:
    std::shared_ptr<const detail::DefinitionBase> m_definition;
    detail::Key m_key;
};

// Providers keyed by an argument: `schoolProvider(schoolId)` is the member for one school, with a value
// of its own. Arguments need == and a qHash or std::hash.
template <typename T, typename Arg> class Family {
public:
    using value_type = T;
    using argument_type = Arg;

    Family(std::function<T(Ref&, const Arg&)> factory, Lifetime lifetime)
        : m_definition(std::make_shared<const detail::FamilyDefinition<T, Arg>>(std::move(factory), lifetime))
    {
    }

    Provider<T> operator()(Arg argument) const
    {
        return Provider<T>(m_definition, std::make_shared<const detail::ArgHolder<Arg>>(std::move(argument)));
    }

    // Every member, in the scope that lists it, comes from `factory`.
    Override overrideWith(std::function<T(Ref&, const Arg&)> factory) const
    {
        return Override(detail::Key(m_definition.get(), nullptr),
            [factory = std::move(factory), lifetime = m_definition->lifetime](
                ProviderScope& scope, const detail::Key& key) {
                return std::shared_ptr<detail::NodeBase>(std::make_shared<detail::ComputedNode<T>>(
                    scope, key, lifetime, detail::bindArgument(factory, key)));
            });
    }

private:
    std::shared_ptr<const detail::DefinitionBase> m_definition;
};

// Simple mutable state: starts as the initial value, changed with set() or update().
template <typename T> class ValueProvider : public Provider<T> {
public:
    ValueProvider(T initial, Lifetime lifetime)
        : Provider<T>(std::make_shared<const detail::ComputedDefinition<T>>(
            [initial = std::move(initial)](Ref&) { return initial; }, lifetime))
    {
    }

    void set(ProviderScope& scope, T value) const
    {
        const detail::Operation operation;
        detail::ScopeAccess::node<T>(scope, this->m_key)->setValue(std::move(value));
    }
    // Sets `change(current value)`.
    template <typename F>
    requires std::convertible_to<std::invoke_result_t<F&, const T&>, T>
    void update(ProviderScope& scope, F change) const
    {
        const detail::Operation operation;
        const auto node = detail::ScopeAccess::node<T>(scope, this->m_key);
        node->setValue(change(node->value()));
    }
};

// A provider computed by `factory(Ref&)`; T defaults to what the factory returns.
template <typename T = void, typename F> auto provider(F factory, Lifetime lifetime = autoDispose)
{
    using R = std::conditional_t<std::is_void_v<T>, std::invoke_result_t<F&, Ref&>, T>;
    return Provider<R>(std::make_shared<const detail::ComputedDefinition<R>>(std::move(factory), lifetime));
}

// A family computed by `factory(Ref&, const Arg&)`.
template <typename Arg, typename F> auto family(F factory, Lifetime lifetime = autoDispose)
{
    using R = std::invoke_result_t<F&, Ref&, const Arg&>;
    return Family<R, Arg>(std::move(factory), lifetime);
}

template <typename T> ValueProvider<T> value(T initial, Lifetime lifetime = autoDispose)
{
    return ValueProvider<T>(std::move(initial), lifetime);
}

} // namespace quillora::state

#include "core/state/detail/ref_impl.h"
