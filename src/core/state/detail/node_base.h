#pragma once

#include "core/state/detail/key.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

namespace quillora::state::detail {

// A callback registered on a node from outside the graph: a widget's watch or a ref.listen.
struct Listener {
    std::function<void()> notify; // reads the node's value and calls the user's callback
    std::uint64_t seenVersion = 0;
    bool active = true;
};

// Changes made while an operation is open are announced when the outermost one closes: every node
// with listeners that may have changed is brought up to date (each recomputed at most once per
// change, dependencies first) and its listeners are called; then the nodes nobody uses any more go.
class Operation {
public:
    Operation();
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
};

// The value of one provider in one scope, and its place in the graph: what it watches, what watches
// it, who listens. Values are computed lazily and recomputed when a watched value changes; a
// recomputation that gives an equal value stops there.
class NodeBase : public std::enable_shared_from_this<NodeBase> {
public:
    NodeBase(ProviderScope& scope, Key key, Lifetime lifetime, const std::type_info& valueType);
    virtual ~NodeBase();
    NodeBase(const NodeBase&) = delete;
    NodeBase& operator=(const NodeBase&) = delete;

    ProviderScope& scope() const { return *m_scope; }
    const Key& key() const { return m_key; }
    const std::type_info& valueType() const { return *m_valueType; }
    bool isComputing() const { return m_computing; }
    bool isDisposed() const { return m_disposed; }

    // Brings the value up to date. Throws std::logic_error for a provider that depends on itself.
    void ensureFresh();
    // Marks the value out of date: recomputed at once when listened to, else when next read.
    void invalidate();

    // Registers, during a computation, a dependency whose changes recompute this node.
    void watchDependency(const std::shared_ptr<NodeBase>& dependency);
    // Run, or released, when the value is recomputed or the node goes: newest first.
    void onDispose(std::function<void()> callback);
    void keep(std::shared_ptr<void> resource);

    std::shared_ptr<Listener> addListener(std::function<void()> notify);
    void removeListener(const std::shared_ptr<Listener>& listener);
    void notifyListeners();

    bool canBeDisposed() const;
    // Queues the node for disposal, done when the current operation closes, if nothing uses it.
    void disposeLaterIfUnused();
    // Ends the node: runs its disposal callbacks and releases what it watches.
    void dispose();

protected:
    // Runs the provider's factory and stores its result or exception; true when the value changed.
    // Must not throw.
    virtual bool compute() = 0;
    // The stored value changed: recompute the watchers and announce the change.
    void valueChanged();

private:
    enum class Staleness : std::uint8_t { fresh, check, dirty };

    void markStale(Staleness level);
    void dependencyChanged(NodeBase& dependency);
    void rebuild();
    void endComputation();
    void removeDependent(NodeBase* dependent);

    ProviderScope* m_scope;
    Key m_key;
    const std::type_info* m_valueType;
    Lifetime m_lifetime;
    Staleness m_staleness = Staleness::dirty;
    bool m_computing = false;
    bool m_disposed = false;
    std::uint64_t m_version = 0;
    std::vector<std::shared_ptr<NodeBase>> m_dependencies;
    std::vector<NodeBase*> m_dependents; // one entry per watching computation
    std::vector<std::shared_ptr<Listener>> m_listeners;
    std::vector<std::function<void()>> m_disposeCallbacks;
    std::vector<std::shared_ptr<void>> m_resources;
};

} // namespace quillora::state::detail
