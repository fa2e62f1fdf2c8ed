/*
 * Keeps a graph of lazily computed values up to date: a change pushes staleness marks down to the
 * dependents, and a later read pulls fresh values up through the dependencies. Marking recomputes
 * nothing; ensureFresh() decides whether a node must run again and rebuild() runs it. Listened
 * nodes to refresh and unused nodes to drop are queued in one shared scheduler, emptied when the
 * outermost Operation closes. Dependencies are held by shared pointers but dependents by raw ones,
 * which rebuild() and dispose() must take out again.
 */
#include "core/state/detail/node_base.h"

#include "core/async/error_sink.h"
#include "core/state/provider_scope.h"

#include <algorithm>
#include <deque>
#include <stdexcept>

namespace quillora::state::detail {
namespace {

// The pending work of the open operations. The graph lives on the UI thread, so there is one.
struct Scheduler {
    int depth = 0;
    std::deque<std::weak_ptr<NodeBase>> announcements;
    std::vector<std::weak_ptr<NodeBase>> disposals;
};

Scheduler& scheduler()
{
    static Scheduler instance;
    return instance;
}

// Must be called from a catch block, since it reports the exception being handled.
void report(const char* context)
{
    async::reportError(std::current_exception(), QString::fromLatin1(context));
}

// The raised depth keeps operations opened by the calls below from starting a nested flush; what
// they queue is picked up by this loop. Disposals wait until no announcement is left, because a
// recomputation or a listener may start using a queued node again.
void flush(Scheduler& work)
{
    ++work.depth;
    for (;;) {
        if (!work.announcements.empty()) {
            const auto node = work.announcements.front().lock();
            work.announcements.pop_front();
            if (!node || node->isDisposed())
                continue;
            try {
                node->ensureFresh();
            } catch (...) {
                report("provider update");
            }
            node->notifyListeners();
        } else if (!work.disposals.empty()) {
            const auto node = work.disposals.back().lock();
            work.disposals.pop_back();
            // Checked again here: since it was queued, the node may have gained a user or been
            // disposed through a second entry.
            if (node && node->canBeDisposed())
                ScopeAccess::discard(node);
        } else {
            break;
        }
    }
    --work.depth;
}

} // namespace

Operation::Operation()
{
    ++scheduler().depth;
}

Operation::~Operation()
{
    Scheduler& work = scheduler();
    if (--work.depth == 0)
        flush(work);
}

NodeBase::NodeBase(ProviderScope& scope, Key key, Lifetime lifetime, const std::type_info& valueType)
    : m_scope(&scope)
    , m_key(std::move(key))
    , m_valueType(&valueType)
    , m_lifetime(lifetime)
{
}

NodeBase::~NodeBase() = default;

void NodeBase::ensureFresh()
{
    if (m_disposed)
        throw std::logic_error("A provider was used after it was disposed");
    // Has to come before the freshness test: rebuild() marks the node fresh before it computes, so
    // a cycle would otherwise pass as up to date.
    if (m_computing)
        throw std::logic_error("A provider depends on itself");
    if (m_staleness == Staleness::fresh)
        return;
    const auto self = shared_from_this();
    // Say C watches B and B watches A. A changes, so B is dirty and C is check. Refreshing B here
    // rebuilds it: a different value marks C dirty through valueChanged() and ends the loop, an
    // equal one leaves C at check and it becomes fresh without computing.
    if (m_staleness == Staleness::check) {
        // Something upstream changed: recompute only if a direct dependency really did.
        for (std::size_t i = 0; i < m_dependencies.size() && m_staleness == Staleness::check; ++i)
            m_dependencies[i]->ensureFresh();
        if (m_staleness == Staleness::check) {
            m_staleness = Staleness::fresh;
            return;
        }
    }
    rebuild();
}

// Opens no operation itself, so a listened node queued here is recomputed when the next outermost
// operation closes.
void NodeBase::invalidate()
{
    markStale(Staleness::dirty);
}

void NodeBase::rebuild()
{
    // Declared before the operation, so the node outlives the flush that may run when the
    // operation closes, even if that flush discards it.
    const auto self = shared_from_this();
    const Operation operation;
    // The previous dependencies stay watched until the new computation has registered its own, so a
    // dependency that is still needed is not disposed and created again in between.
    const auto previous = std::exchange(m_dependencies, {});
    endComputation();
    // Set before compute(), not after: if a dependency already read changes meanwhile, the node is
    // marked dirty again, and that mark must survive for the next read.
    m_staleness = Staleness::fresh;
    m_computing = true;
    const bool changed = compute();
    m_computing = false;
    // A dependency watched both before and now lists this node twice at this point; removing one
    // entry leaves the new one.
    for (const auto& dependency : previous)
        dependency->removeDependent(this);
    if (changed)
        valueChanged();
}

void NodeBase::valueChanged()
{
    ++m_version;
    const auto dependents = m_dependents;
    for (NodeBase* dependent : dependents)
        dependent->dependencyChanged(*this);
    // The node may already be queued by markStale(). The extra entry is harmless, as listeners
    // that have seen this version are skipped.
    if (!m_listeners.empty())
        scheduler().announcements.push_back(weak_from_this());
}

void NodeBase::dependencyChanged(NodeBase& dependency)
{
    // A computation in progress reads each dependency's latest value anyway; only a change of one it
    // has already read makes it out of date.
    if (m_computing && std::none_of(m_dependencies.begin(), m_dependencies.end(), [&](const auto& read) {
            return read.get() == &dependency;
        }))
        return;
    markStale(Staleness::dirty);
}

// Relies on the order fresh < check < dirty: a mark only ever raises the level. Dependents are
// marked when the node leaves fresh, so a step from check to dirty need not reach them again.
void NodeBase::markStale(Staleness level)
{
    if (m_disposed || m_staleness >= level)
        return;
    const bool wasFresh = m_staleness == Staleness::fresh;
    m_staleness = level;
    if (!wasFresh)
        return;
    // Queued even for check, when the value may turn out equal; the version then stays the same
    // and no listener is called.
    if (!m_listeners.empty())
        scheduler().announcements.push_back(weak_from_this());
    for (NodeBase* dependent : m_dependents)
        dependent->markStale(Staleness::check);
}

void NodeBase::watchDependency(const std::shared_ptr<NodeBase>& dependency)
{
    if (!m_computing)
        throw std::logic_error("Ref::watch is only allowed while the provider computes its value; use read");
    // Reading the same provider twice in one computation must add one dependent entry, since only
    // one is removed later.
    if (std::find(m_dependencies.begin(), m_dependencies.end(), dependency) != m_dependencies.end())
        return;
    m_dependencies.push_back(dependency);
    dependency->m_dependents.push_back(this);
}

void NodeBase::onDispose(std::function<void()> callback)
{
    m_disposeCallbacks.push_back(std::move(callback));
}

void NodeBase::keep(std::shared_ptr<void> resource)
{
    m_resources.push_back(std::move(resource));
}

void NodeBase::endComputation()
{
    // Moved out first, so a callback that registers another does not disturb this loop. Callbacks
    // all run before any resource is released.
    auto callbacks = std::exchange(m_disposeCallbacks, {});
    for (auto callback = callbacks.rbegin(); callback != callbacks.rend(); ++callback) {
        try {
            (*callback)();
        } catch (...) {
            report("provider disposal");
        }
    }
    auto resources = std::exchange(m_resources, {});
    while (!resources.empty())
        resources.pop_back();
}

std::shared_ptr<Listener> NodeBase::addListener(std::function<void()> notify)
{
    // Starts at the current version, so a listener added at version 3 is first called for version
    // 4.
    auto listener = std::make_shared<Listener>(Listener {std::move(notify), m_version});
    m_listeners.push_back(listener);
    return listener;
}

void NodeBase::removeListener(const std::shared_ptr<Listener>& listener)
{
    // A notification round in progress walks a copy of the list; the flag makes it skip this
    // listener.
    listener->active = false;
    std::erase(m_listeners, listener);
    disposeLaterIfUnused();
}

void NodeBase::notifyListeners()
{
    if (m_disposed || m_listeners.empty())
        return;
    const auto self = shared_from_this();
    const auto listeners = m_listeners;
    for (const auto& listener : listeners) {
        if (!listener->active || listener->seenVersion == m_version)
            continue;
        // Recorded before the call, so a notification nested inside the callback does not repeat
        // the same version.
        listener->seenVersion = m_version;
        try {
            listener->notify();
        } catch (...) {
            report("provider listener");
        }
    }
}

void NodeBase::removeDependent(NodeBase* dependent)
{
    const auto entry = std::find(m_dependents.begin(), m_dependents.end(), dependent);
    if (entry != m_dependents.end())
        m_dependents.erase(entry);
    disposeLaterIfUnused();
}

bool NodeBase::canBeDisposed() const
{
    return !m_disposed && m_lifetime == Lifetime::autoDispose && m_dependents.empty() && m_listeners.empty();
}

void NodeBase::disposeLaterIfUnused()
{
    if (canBeDisposed())
        scheduler().disposals.push_back(weak_from_this());
}

void NodeBase::dispose()
{
    if (m_disposed)
        return;
    const auto self = shared_from_this();
    // Set before the callbacks run, so one that tries to read this node gets an exception instead
    // of starting a recomputation.
    m_disposed = true;
    endComputation();
    for (const auto& listener : m_listeners)
        listener->active = false;
    m_listeners.clear();
    // Each dependency left without users is queued in turn, so a whole unused chain goes, from the
    // watcher down.
    const auto dependencies = std::exchange(m_dependencies, {});
    for (const auto& dependency : dependencies)
        dependency->removeDependent(this);
}

} // namespace quillora::state::detail
