#pragma once

#include "core/state/detail/node.h"

#include <QObject>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace quillora::state {

// Replaces a provider (or a whole family) in the scope that lists it. Made by the provider:
// `xProvider.overrideWithValue(v)`, `xProvider.overrideWith(factory)`, `xProvider.inScope()`.
class Override {
public:
    using Make = std::function<std::shared_ptr<detail::NodeBase>(ProviderScope&, const detail::Key&)>;

    Override(detail::Key key, Make make)
        : m_key(std::move(key))
        , m_make(std::move(make))
    {
    }

    const detail::Key& key() const { return m_key; }
    const Make& make() const { return m_make; }

private:
    detail::Key m_key;
    Make m_make;
};

// A listener on a provider; destroying (or cancelling) it stops the calls and lets an auto-disposed
// provider go. Move-only.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::NodeBase> node, std::shared_ptr<detail::Listener> listener);
    Subscription(Subscription&& other) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept;
    ~Subscription();

    void cancel();
    bool isActive() const;

private:
    std::weak_ptr<detail::NodeBase> m_node;
    std::shared_ptr<detail::Listener> m_listener;
};

struct ListenOptions {
    // Calls the listener once at once with the current value, then on every change.
    bool fireImmediately = false;
};

template <typename T> class Provider;

namespace detail {
struct ScopeAccess;
}

// Holds the values of providers. The application's root scope lives as long as the window; a test
// makes its own with the overrides it needs. A child scope resolves what it overrides (and what it
// lists with inScope()) itself and everything else in its parent. A provider's value lives in the
// nearest scope up the chain that overrides it, else in the root, and reads its own dependencies
// from there: to make a dependent see a child's override, list the dependent with inScope() too.
//
// A root scope, while it lives, is the default for widgets that have no scope attached above them
// (the most recent root wins). Everything runs on the UI thread. Child scopes must go before their
// parent.
class ProviderScope {
public:
    explicit ProviderScope(std::vector<Override> overrides = {});
    ProviderScope(ProviderScope& parent, std::vector<Override> overrides);
    ~ProviderScope();
    ProviderScope(const ProviderScope&) = delete;
    ProviderScope& operator=(const ProviderScope&) = delete;

    ProviderScope* parent() const { return m_parent; }

    // The current value of `provider` (created if needed). Rethrows the exception its factory raised.
    // An auto-disposed provider that nothing watches stays until control returns to the event loop.
    template <typename T> T read(const Provider<T>& provider);

    // Calls `onChange(const T&)` on every change of `provider` while the subscription lives.
    template <typename T, typename F>
    [[nodiscard]] Subscription listen(const Provider<T>& provider, F onChange, ListenOptions options = {});

    // Recomputes `provider`'s value: at once when it is listened to, else when next read. A provider
    // that has no value yet is left alone.
    template <typename T> void invalidate(const Provider<T>& provider);

    // Whether `provider` currently has a value in this scope's chain.
    template <typename T> bool isAlive(const Provider<T>& provider) const
    {
        return findNode(provider.key()) != nullptr;
    }

    // Widgets at or below `root` find this scope through scopeFor().
    void attach(QObject* root);

private:
    friend struct detail::ScopeAccess;

    std::shared_ptr<detail::NodeBase> nodeFor(const detail::Key& key);
    std::shared_ptr<detail::NodeBase> findNode(const detail::Key& key) const;
    const Override::Make* overrideFor(const detail::Key& key) const;
    std::shared_ptr<detail::NodeBase> create(const detail::Key& key, const Override::Make* make);
    void checkUnwatchedLater(const std::shared_ptr<detail::NodeBase>& node);

    ProviderScope* m_parent = nullptr;
    std::unordered_map<detail::Key, Override::Make, detail::KeyHash> m_overrides;
    std::unordered_map<detail::Key, std::shared_ptr<detail::NodeBase>, detail::KeyHash> m_nodes;
    std::vector<std::weak_ptr<detail::NodeBase>> m_unwatched;
    bool m_checkQueued = false;
    bool m_closing = false;
    int m_children = 0;
    QObject m_context; // receives the deferred work of this scope
};

// The innermost live root scope; throws std::logic_error when there is none.
ProviderScope& defaultScope();
// The scope attached to `object` or its nearest ancestor, else the default scope.
ProviderScope& scopeFor(const QObject* object);

namespace detail {

struct ScopeAccess {
    template <typename T> static std::shared_ptr<Node<T>> node(ProviderScope& scope, const Key& key)
    {
        auto node = scope.nodeFor(key);
        Q_ASSERT(node->valueType() == typeid(T));
        return std::static_pointer_cast<Node<T>>(std::move(node));
    }
    static std::shared_ptr<NodeBase> existing(const ProviderScope& scope, const Key& key)
    {
        return scope.findNode(key);
    }
    static QObject& context(ProviderScope& scope) { return scope.m_context; }
    // Disposes `node` and forgets it, unless its scope is closing.
    static void discard(const std::shared_ptr<NodeBase>& node);
};

} // namespace detail

template <typename T> T ProviderScope::read(const Provider<T>& provider)
{
    const detail::Operation operation;
    return detail::ScopeAccess::node<T>(*this, provider.key())->value();
}

template <typename T, typename F>
Subscription ProviderScope::listen(const Provider<T>& provider, F onChange, ListenOptions options)
{
    static_assert(std::invocable<F&, const T&>, "a listener takes the provider's value as const T&");
    const detail::Operation operation;
    const auto node = detail::ScopeAccess::node<T>(*this, provider.key());
    node->ensureFresh();
    detail::Node<T>* const target = node.get();
    auto listener
        = node->addListener([target, onChange = std::move(onChange)]() mutable { onChange(target->value()); });
    if (options.fireImmediately) {
        try {
            listener->notify();
        } catch (...) {
            async::reportError(std::current_exception(), QStringLiteral("provider listener"));
        }
    }
    return Subscription(node, std::move(listener));
}

template <typename T> void ProviderScope::invalidate(const Provider<T>& provider)
{
    const detail::Operation operation;
    if (const auto node = findNode(provider.key()))
        node->invalidate();
}

} // namespace quillora::state
