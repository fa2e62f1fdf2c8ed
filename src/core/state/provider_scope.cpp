/*
 * Resolves a provider key to the node that holds its value, by climbing from the asking scope to
 * the first one that has the node, overrides the key or is the root. A missing node is built
 * there, stored in that scope's map and queued for a later check that can drop it if nothing uses
 * it. Two process-wide registries, of root scopes and of scopes attached to objects, let a widget
 * find its scope; constructors, attach() and the destructor keep them current.
 */
#include "core/state/provider_scope.h"

#include <QHash>

#include <algorithm>
#include <stdexcept>

namespace quillora::state {
namespace {

std::vector<ProviderScope*>& rootScopes()
{
    static std::vector<ProviderScope*> scopes;
    return scopes;
}

QHash<const QObject*, ProviderScope*>& attachedScopes()
{
    static QHash<const QObject*, ProviderScope*> scopes;
    return scopes;
}

} // namespace

Subscription::Subscription(std::weak_ptr<detail::NodeBase> node, std::shared_ptr<detail::Listener> listener)
    : m_node(std::move(node))
    , m_listener(std::move(listener))
{
}

// The old listener is cancelled before the members are overwritten, since its node would otherwise
// keep calling it.
Subscription& Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        cancel();
        m_node = std::move(other.m_node);
        m_listener = std::move(other.m_listener);
    }
    return *this;
}

Subscription::~Subscription()
{
    cancel();
}

void Subscription::cancel()
{
    // Emptying m_listener first makes a second cancel() a no-op, as it is for a moved-from
    // subscription.
    const auto listener = std::exchange(m_listener, nullptr);
    if (!listener)
        return;
    listener->active = false;
    if (const auto node = m_node.lock()) {
        const detail::Operation operation;
        node->removeListener(listener);
    }
}

bool Subscription::isActive() const
{
    return m_listener && m_listener->active;
}

ProviderScope::ProviderScope(std::vector<Override> overrides)
{
    // When a key is listed twice, the later override wins.
    for (auto& entry : overrides)
        m_overrides.insert_or_assign(entry.key(), entry.make());
    rootScopes().push_back(this);
}

ProviderScope::ProviderScope(ProviderScope& parent, std::vector<Override> overrides)
    : m_parent(&parent)
{
    for (auto& entry : overrides)
        m_overrides.insert_or_assign(entry.key(), entry.make());
    // A child only counts itself in its parent and stays out of rootScopes(), so defaultScope()
    // does not return it.
    ++parent.m_children;
}

ProviderScope::~ProviderScope()
{
    Q_ASSERT_X(m_children == 0, "ProviderScope", "a child scope outlives its parent");
    {
        // Disposal here may release values of the parent; they go when this operation closes.
        const detail::Operation operation;
        // From here nodeFor() throws and discard() returns early, so disposal callbacks can
        // neither create values here nor discard nodes a second time. The map is moved out first,
        // so the loop walks a container that nothing else can reach.
        m_closing = true;
        const auto nodes = std::exchange(m_nodes, {});
        for (const auto& [key, node] : nodes)
            node->dispose();
    }
    std::erase(rootScopes(), this);
    attachedScopes().removeIf([this](const auto& entry) { return entry.value() == this; });
    if (m_parent)
        --m_parent->m_children;
}

void ProviderScope::attach(QObject* root)
{
    attachedScopes().insert(root, this);
    // With m_context as the receiver, the connection ends with the scope.
    QObject::connect(root, &QObject::destroyed, &m_context, [root] { attachedScopes().remove(root); });
}

const Override::Make* ProviderScope::overrideFor(const detail::Key& key) const
{
    if (m_overrides.empty())
        return nullptr;
    if (const auto exact = m_overrides.find(key); exact != m_overrides.end())
        return &exact->second;
    // An exact override beats one for the whole family: with both member 7 and the family
    // overridden, 7 uses its own and 8 the family's.
    if (key.argument) {
        if (const auto family = m_overrides.find(key.familyKey()); family != m_overrides.end())
            return &family->second;
    }
    return nullptr;
}

std::shared_ptr<detail::NodeBase> ProviderScope::findNode(const detail::Key& key) const
{
    for (const ProviderScope* scope = this;; scope = scope->m_parent) {
        if (const auto node = scope->m_nodes.find(key); node != scope->m_nodes.end())
            return node->second;
        // Stops at an overriding scope even without a node, because nodeFor() would create the
        // value here; a parent's node for this key is not the one this scope reads.
        if (!scope->m_parent || scope->overrideFor(key))
            return nullptr;
    }
}

std::shared_ptr<detail::NodeBase> ProviderScope::nodeFor(const detail::Key& key)
{
    for (ProviderScope* scope = this;; scope = scope->m_parent) {
        if (scope->m_closing)
            throw std::logic_error("A provider was read from a scope that is being destroyed");
        if (const auto node = scope->m_nodes.find(key); node != scope->m_nodes.end())
            return node->second;
        const Override::Make* make = scope->overrideFor(key);
        if (make || !scope->m_parent)
            return scope->create(key, make);
    }
}

std::shared_ptr<detail::NodeBase> ProviderScope::create(const detail::Key& key, const Override::Make* make)
{
    // The entry is stored only after the node is built, so a make that throws leaves none behind.
    auto node = make ? (*make)(*this, key) : key.definition->makeNode(*this, key);
    m_nodes.emplace(key, node);
    checkUnwatchedLater(node);
    return node;
}

void ProviderScope::checkUnwatchedLater(const std::shared_ptr<detail::NodeBase>& node)
{
    // A value made by a read, with nothing watching it, survives the current call (so that
    // `p.notifier(scope).method()` has a notifier) and goes once control is back in the event loop.
    m_unwatched.push_back(node);
    // One queued call serves all nodes added before it runs.
    if (std::exchange(m_checkQueued, true))
        return;
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            // Flag and list are reset before the nodes are visited, so a node created during the
            // pass queues a new one. Weak entries skip nodes already gone.
            m_checkQueued = false;
            const detail::Operation operation;
            for (const auto& entry : std::exchange(m_unwatched, {}))
                if (const auto node = entry.lock())
                    node->disposeLaterIfUnused();
        },
        Qt::QueuedConnection);
}

ProviderScope& defaultScope()
{
    if (rootScopes().empty())
        throw std::logic_error("No ProviderScope exists");
    return *rootScopes().back();
}

ProviderScope& scopeFor(const QObject* object)
{
    const auto& attached = attachedScopes();
    // A null object, or an empty registry, goes straight to the default scope.
    for (const QObject* current = object; current && !attached.isEmpty(); current = current->parent()) {
        if (const auto scope = attached.constFind(current); scope != attached.cend())
            return **scope;
    }
    return defaultScope();
}

namespace detail {

void ScopeAccess::discard(const std::shared_ptr<NodeBase>& node)
{
    ProviderScope& scope = node->scope();
    if (scope.m_closing)
        return;
    node->dispose();
    // Erases the entry only if it still holds this very node, so another one under the same key
    // stays.
    if (const auto entry = scope.m_nodes.find(node->key()); entry != scope.m_nodes.end() && entry->second == node)
        scope.m_nodes.erase(entry);
}

} // namespace detail
} // namespace quillora::state
