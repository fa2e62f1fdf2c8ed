#pragma once

#include "core/state/provider.h"

#include <QObject>

#include <concepts>
#include <functional>
#include <memory>
#include <stdexcept>

namespace quillora::state {

namespace detail {
template <typename N> class NotifierNode;
}

// The QObject part of every notifier.
class NotifierBase : public QObject {
public:
    using QObject::QObject;

protected:
    // The notifier's link to other providers (read, listen, invalidate); valid once it is built.
    Ref& ref() const
    {
        if (!m_ref)
            throw std::logic_error("A notifier was used before its provider built it");
        return *m_ref;
    }
    detail::NodeBase& attachedNode() const
    {
        ref();
        return *m_node;
    }

private:
    template <typename N> friend class detail::NotifierNode;

    detail::NodeBase* m_node = nullptr;
    Ref* m_ref = nullptr;
};

// A controller with methods and a state, made by a notifier provider: watching the provider gives the
// state, `provider.notifier(scope)` the object. build() gives the first state and runs again when a
// provider it watched changes (the object stays); methods change the state with setState().
//
//     class ThemeModeController : public state::Notifier<ThemeMode> {
//     public:
//         void toggle() { setState(state() == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark); }
//     protected:
//         ThemeMode build(state::Ref&) override { return ThemeMode::light; }
//     };
//     inline const auto themeModeProvider = state::notifier<ThemeModeController>(state::keepAlive);
//
// A method that awaits must guard `this` (QPointer) after each co_await: an auto-disposed notifier
// is deleted when its last watcher goes.
template <typename S> class Notifier : public NotifierBase {
public:
    using State = S;
    using NotifierBase::NotifierBase;

    // The current state; rethrows the exception build() raised.
    const S& state() const { return node().value(); }

protected:
    virtual S build(Ref& ref) = 0;
    // Replaces the state; watchers are told when it differs from the current one.
    void setState(S state) { node().setValue(std::move(state)); }

private:
    template <typename N> friend class detail::NotifierNode;

    detail::Node<S>& node() const { return static_cast<detail::Node<S>&>(this->attachedNode()); }
};

namespace detail {

template <typename N> class NotifierNode final : public Node<typename N::State> {
    using S = typename N::State;

public:
    NotifierNode(ProviderScope& scope, Key key, Lifetime lifetime, std::function<std::unique_ptr<N>()> make)
        : Node<S>(scope, std::move(key), lifetime)
        , m_make(std::move(make))
    {
    }

    N& notifier()
    {
        this->ensureFresh();
        return *m_notifier;
    }

protected:
    bool compute() override
    {
        try {
            if (!m_notifier) {
                m_notifier = m_make();
                static_cast<NotifierBase&>(*m_notifier).m_node = this;
                static_cast<NotifierBase&>(*m_notifier).m_ref = &this->m_ref;
            }
            return this->store(static_cast<Notifier<S>&>(*m_notifier).build(this->m_ref));
        } catch (...) {
            return this->storeFailure(std::current_exception());
        }
    }

private:
    std::function<std::unique_ptr<N>()> m_make;
    std::unique_ptr<N> m_notifier;
};

template <typename N> class NotifierDefinition final : public DefinitionBase {
public:
    NotifierDefinition(std::function<std::unique_ptr<N>(const Key&)> make, Lifetime lifetime)
        : DefinitionBase(lifetime)
        , m_make(std::move(make))
    {
    }
    std::shared_ptr<NodeBase> makeNode(ProviderScope& scope, const Key& key) const override
    {
        return std::make_shared<NotifierNode<N>>(scope, key, lifetime, [make = m_make, key] { return make(key); });
    }

private:
    std::function<std::unique_ptr<N>(const Key&)> m_make;
};

} // namespace detail

template <typename N> class NotifierProvider : public Provider<typename N::State> {
public:
    using Provider<typename N::State>::Provider;

    // The notifier in `scope`, built if needed. With an auto-disposed provider that nothing watches,
    // it lasts until control returns to the event loop.
    N& notifier(ProviderScope& scope) const
    {
        const detail::Operation operation;
        const auto node = nodeIn(scope);
        return node->notifier();
    }

    // In the scope that lists it, the notifier comes from `make` (a fake, say).
    Override overrideWith(std::function<std::unique_ptr<N>()> make) const
    {
        return Override(this->m_key,
            [make = std::move(make), lifetime = this->lifetime()](ProviderScope& scope, const detail::Key& key) {
                return std::shared_ptr<detail::NodeBase>(
                    std::make_shared<detail::NotifierNode<N>>(scope, key, lifetime, make));
            });
    }
    template <typename U> Override overrideWithValue(U&&) const = delete;

private:
    std::shared_ptr<detail::NotifierNode<N>> nodeIn(ProviderScope& scope) const
    {
        auto node = detail::ScopeAccess::node<typename N::State>(scope, this->m_key);
        return std::static_pointer_cast<detail::NotifierNode<N>>(std::move(node));
    }
};

// Notifiers keyed by an argument; each member's notifier is made from its argument.
template <typename N, typename Arg> class NotifierFamily {
public:
    NotifierFamily(std::function<std::unique_ptr<N>(const Arg&)> make, Lifetime lifetime)
        : m_definition(std::make_shared<const detail::NotifierDefinition<N>>(
            [make = std::move(make)](const detail::Key& key) {
                return make(static_cast<const detail::ArgHolder<Arg>&>(*key.argument).value);
            },
            lifetime))
    {
    }

    NotifierProvider<N> operator()(Arg argument) const
    {
        return NotifierProvider<N>(m_definition, std::make_shared<const detail::ArgHolder<Arg>>(std::move(argument)));
    }

private:
    std::shared_ptr<const detail::DefinitionBase> m_definition;
};

// A notifier provider whose notifier is `make()` (by default N's default constructor).
template <typename N, typename F>
requires std::invocable<F&> NotifierProvider<N> notifier(F make, Lifetime lifetime = autoDispose)
{
    return NotifierProvider<N>(std::make_shared<const detail::NotifierDefinition<N>>(
        [make = std::move(make)](const detail::Key&) { return std::unique_ptr<N>(make()); }, lifetime));
}

template <typename N> NotifierProvider<N> notifier(Lifetime lifetime = autoDispose)
{
    return notifier<N>([] { return std::make_unique<N>(); }, lifetime);
}

// A notifier family whose members' notifiers are N(argument).
template <typename N, typename Arg> NotifierFamily<N, Arg> notifierFamily(Lifetime lifetime = autoDispose)
{
    return NotifierFamily<N, Arg>([](const Arg& argument) { return std::make_unique<N>(argument); }, lifetime);
}

} // namespace quillora::state
