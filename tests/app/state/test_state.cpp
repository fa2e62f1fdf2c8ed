/*
 * Checks the provider library in core/state with small providers whose computations, disposals and
 * deliveries can be counted or triggered by hand. Each test builds its own ProviderScope, so a
 * value set on a provider stays within that test, while counts, loader, rows and
 * FakeQuery::instances are shared by the whole process. Listeners registered with state::watch
 * typically append what they receive to a local list, which is then compared with the exact
 * expected sequence. Loader answers, stream rows and query signals reach the listeners inside the
 * call that sends them, so no event loop is needed; posted events are sent by hand where a test
 * depends on them.
 */
#include "core/async/completion.h"
#include "core/async/error_sink.h"
#include "core/state/state.h"

#include <QTest>

#include <deque>
#include <map>

using namespace quillora;
using namespace Qt::StringLiterals;

namespace {

// Counts how often each provider of a test computed its value and was disposed.
struct Counts {
    std::map<QString, int> computed;
    // A name that was never disposed reads as 0, because operator[] adds a zero entry; the check
    // on "kept" relies on this.
    std::map<QString, int> disposed;
    void reset() { *this = {}; }
};
Counts counts;

// Called from inside a provider's computation, so one call stands for one computation; the
// disposal is counted later through the hook left on ref.
void computing(state::Ref& ref, const QString& name)
{
    ++counts.computed[name];
    // The name is captured by copy, since the hook runs long after this call has returned.
    ref.onDispose([name] { ++counts.disposed[name]; });
}

// Turns a state into one short string, so that a whole sequence of states can be compared as a
// list. The error is tested first and wins over the rest; a reload that still carries the former
// value 1 gives "loading(1)", one without a value gives "loading".
QString describe(const state::AsyncValue<int>& value)
{
    if (value.hasError())
        return u"error "_s + value.errorMessage();
    if (value.isLoading())
        return value.hasValue() ? u"loading(%1)"_s.arg(value.value()) : u"loading"_s;
    return u"data %1"_s.arg(value.value());
}

// ---- providers for the family and override cases
struct Instance {
    QString argument;
};

// Hands out a shared pointer rather than a plain Instance, so a test can tell by address whether
// two watchers got the same object.
inline const auto instanceFamily = state::family<QString>([](state::Ref& ref, const QString& argument) {
    computing(ref, u"instance "_s + argument);
    return std::make_shared<const Instance>(Instance {argument});
});

inline const auto greetingProvider = state::provider([](state::Ref&) { return u"hello"_s; });
inline const auto shoutProvider
    = state::provider([](state::Ref& ref) { return ref.watch(greetingProvider).toUpper() + u"!"_s; });
// Built like shoutProvider on purpose: the override test lists only this one in the child scope,
// and the two results show what that listing changes.
inline const auto loudProvider
    = state::provider([](state::Ref& ref) { return ref.watch(greetingProvider).toUpper() + u"!!"_s; });
inline const auto nameFamily
    = state::family<QString>([](state::Ref&, const QString& id) { return u"name "_s + id; }, state::keepAlive);

// ---- providers for disposal
inline const auto sourceProvider = state::provider([](state::Ref& ref) {
    computing(ref, u"source"_s);
    return 1;
});
inline const auto derivedProvider = state::provider([](state::Ref& ref) {
    computing(ref, u"derived"_s);
    return ref.watch(sourceProvider) + 1;
});
// The counterpart to derivedProvider: it computes and counts the same way but is marked keepAlive,
// so it must outlive its last watcher.
inline const auto keptProvider = state::provider(
    [](state::Ref& ref) {
        computing(ref, u"kept"_s);
        return 1;
    },
    state::keepAlive);

// ---- a diamond: a feeds b and c, which both feed d; parity feeds parityUser
inline const auto aProvider = state::value(1);
inline const auto bProvider = state::provider([](state::Ref& ref) {
    ++counts.computed[u"b"_s];
    return ref.watch(aProvider) * 2;
});
inline const auto cProvider = state::provider([](state::Ref& ref) {
    ++counts.computed[u"c"_s];
    return ref.watch(aProvider) + 1;
});
// Reached from a by two paths, so a careless update would compute it twice per change, once with a
// stale half. With a = 1 it is 2 + 2 = 4, and in general 2a + (a + 1) = 3a + 1.
inline const auto dProvider = state::provider([](state::Ref& ref) {
    ++counts.computed[u"d"_s];
    return ref.watch(bProvider) + ref.watch(cProvider);
});
// Stops changes that do not alter its own result: a going from 1 to 3 leaves it at 1, so
// parityUserProvider must not compute again.
inline const auto parityProvider = state::provider([](state::Ref& ref) { return ref.watch(aProvider) % 2; });
inline const auto parityUserProvider = state::provider([](state::Ref& ref) {
    ++counts.computed[u"parity user"_s];
    return ref.watch(parityProvider) == 0 ? u"even"_s : u"odd"_s;
});

// ---- asynchronous providers
struct Loader {
    // Loads still waiting for an answer, oldest first. The queue outlives a test, so a test has to
    // answer every load it started, or the next one would answer the wrong load.
    std::deque<async::Completion<int>> pending;

    // Stays suspended until answer() settles the queued copy of the completion, which shares its
    // outcome with the one awaited here.
    QCoro::Task<int> load()
    {
        const async::Completion<int> answer;
        pending.push_back(answer);
        co_return co_await answer;
    }
    // Settles the oldest waiting load: a negative value makes it fail with "boom", any other value
    // becomes its result. At least one load must be waiting, because front() on an empty deque is
    // undefined.
    void answer(int value)
    {
        const auto next = pending.front();
        // Taken off the queue before it is settled, because settling resumes the load and runs the
        // listeners within this same call.
        pending.pop_front();
        value < 0 ? next.reject(std::make_exception_ptr(std::runtime_error("boom"))) : next.resolve(value);
    }
};
Loader loader;
inline const auto loadedProvider = state::provider([](state::Ref& ref) { return ref.task(loader.load()); });

// One global source for every scope; its listener count shows whether a replaced or disposed
// provider has let go of its subscription.
state::StreamController<int> rows;
inline const auto filterProvider = state::value(u"all"_s);
inline const auto liveProvider = state::provider([](state::Ref& ref) {
    // The value is not used. Watching it only makes a change of the filter rebuild the provider
    // and subscribe afresh.
    ref.watch(filterProvider);
    return ref.stream(rows.stream().map([](int row) {
        // A throw inside map must arrive at the watcher as an error state instead of escaping from
        // rows.add().
        if (row == 13)
            throw std::runtime_error("unlucky row");
        return row;
    }));
});
// Delivers 42 while the subscription is still being set up, before ref.stream() has returned.
inline const auto immediateProvider = state::provider([](state::Ref& ref) {
    return ref.stream(state::Stream<int>::create([](auto onValue, auto) {
        onValue(42);
        return [] {};
    }));
});

// A stand-in for the local store's live query.
class FakeQuery : public QObject {
    Q_OBJECT
public:
    // The provider owns the query through a unique_ptr, so the test can reach it only through this
    // list, which also shows which queries are still alive.
    FakeQuery() { instances << this; }
    ~FakeQuery() override { instances.removeAll(this); }
    static inline QList<FakeQuery*> instances;

Q_SIGNALS:
    void resultReady(const QList<int>& rows);
    void errorOccurred(std::exception_ptr error);
};

// Each computation makes a new query and hands over its ownership; a filter change therefore
// replaces the object itself, not just a subscription.
inline const auto queriedProvider = state::provider([](state::Ref& ref) {
    ref.watch(filterProvider);
    return ref.stream(std::make_unique<FakeQuery>());
});

// ---- a notifier
struct Session {
    QString user;
    QString school;
    // Needed by QCOMPARE on sessions, and it makes two sign-ins of the same user at the same
    // school equal.
    friend bool operator==(const Session&, const Session&) = default;
};

inline const auto activeSchoolProvider = state::value(u"s1"_s);

class SessionController : public state::Notifier<Session> {
    Q_OBJECT
public:
    // Replaces the state directly, without a build, and keeps the current school.
    void signIn(const QString& user) { setState({user, state().school}); }

protected:
    // Starts with no user every time, so a change of the active school also drops whoever signIn()
    // had set.
    Session build(state::Ref& ref) override
    {
        ++counts.computed[u"session build"_s];
        return {QString(), ref.watch(activeSchoolProvider)};
    }
};

// Watches nothing and leaves the build count alone, so only builds of the real controller show up
// in the counts.
class FakeSessionController : public SessionController {
protected:
    Session build(state::Ref&) override { return {u"fake"_s, u"s9"_s}; }
};

inline const auto sessionProvider = state::notifier<SessionController>(state::keepAlive);

// ---- failures
inline const auto brokenProvider = state::provider([](state::Ref&) -> int { throw std::runtime_error("no database"); });
// Declared ahead because the two providers refer to each other. The lambdas run only when a
// provider is read, by which time both exist.
extern const state::Provider<int> cycleBProvider;
inline const auto cycleAProvider = state::provider([](state::Ref& ref) { return ref.watch(cycleBProvider); });
inline const state::Provider<int> cycleBProvider
    = state::provider([](state::Ref& ref) { return ref.watch(cycleAProvider); });

} // namespace

class TestState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so the expected counts
    // start from zero for each row.
    void init() { counts.reset(); }
    void familyGivesOneInstancePerArgument_data();
    void familyGivesOneInstancePerArgument();
    void overridesApplyInTheirScopeOnly_data();
    void overridesApplyInTheirScopeOnly();
    void autoDisposedWhenTheLastWatcherGoes();
    void recomputesOncePerChange_data();
    void recomputesOncePerChange();
    void staleDependencyOfAnInvalidatedProvider();
    void taskProviderStates();
    void streamProviderStates();
    void liveQueryStream();
    void notifierKeepsItsObjectAcrossRebuilds();
    void failuresReachReadersAndTheSink();
};

void TestState::familyGivesOneInstancePerArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("instances");

    QTest::newRow("same argument") << QStringList {u"a"_s, u"a"_s} << 1;
    QTest::newRow("two arguments") << QStringList {u"a"_s, u"b"_s, u"a"_s} << 2;
    QTest::newRow("empty is an argument") << QStringList {QString(), u"a"_s, QString()} << 2;
}

void TestState::familyGivesOneInstancePerArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, instances);

    state::ProviderScope scope;
    QObject owner;
    // The first object seen for each argument. emplace() leaves an existing entry as it is, so a
    // repeated argument is compared with the object from its first watch.
    std::map<QString, const Instance*> seen;
    for (const QString& argument : arguments) {
        state::watch(scope, &owner, instanceFamily(argument), [&](const std::shared_ptr<const Instance>& instance) {
            QCOMPARE(instance->argument, argument);
            const auto [entry, added] = seen.emplace(argument, instance.get());
            QCOMPARE(entry->second, instance.get());
        });
    }
    QCOMPARE(int(seen.size()), instances);
    for (const auto& [argument, instance] : seen)
        QCOMPARE(counts.computed[u"instance "_s + argument], 1);
}

void TestState::overridesApplyInTheirScopeOnly_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");

    QTest::newRow("root keeps its own") << u"root"_s << u"greeting"_s << u"hello"_s;
    QTest::newRow("child overrides") << u"child"_s << u"greeting"_s << u"hallo"_s;
    QTest::newRow("sibling inherits") << u"sibling"_s << u"greeting"_s << u"hello"_s;
    QTest::newRow("grandchild inherits the child") << u"grandchild"_s << u"greeting"_s << u"hallo"_s;
    // shoutProvider is not listed in the child, so its value is made in the root and sees the
    // root's "hello", even when read through the child.
    QTest::newRow("dependent lives in the root") << u"child"_s << u"shout"_s << u"HELLO!"_s;
    // inScope() gives loudProvider a value of its own in the child, where it watches the
    // overridden "hallo".
    QTest::newRow("dependent listed in the child") << u"child"_s << u"loud"_s << u"HALLO!!"_s;
    QTest::newRow("root dependent unaffected") << u"root"_s << u"loud"_s << u"HELLO!!"_s;
    QTest::newRow("family in the root") << u"root"_s << u"name a"_s << u"name a"_s;
    QTest::newRow("family overridden") << u"child"_s << u"name a"_s << u"child a"_s;
    // The child overrides both the whole family and its member b; the override of the single
    // member has to win, giving "bee" and not "child b".
    QTest::newRow("member beats family") << u"child"_s << u"name b"_s << u"bee"_s;
    QTest::newRow("value in a test scope") << u"test"_s << u"greeting"_s << u"hi"_s;
}

void TestState::overridesApplyInTheirScopeOnly()
{
    QFETCH(QString, where);
    QFETCH(QString, what);
    QFETCH(QString, expected);

    state::ProviderScope root;
    state::ProviderScope child {root,
        {greetingProvider.overrideWithValue(u"hallo"_s), loudProvider.inScope(),
            nameFamily.overrideWith([](state::Ref&, const QString& id) { return u"child "_s + id; }),
            nameFamily(u"b"_s).overrideWithValue(u"bee"_s)}};
    state::ProviderScope grandchild {child, {}};
    state::ProviderScope sibling {root, {}};
    const std::map<QString, state::ProviderScope*> scopes {
        {u"root"_s, &root}, {u"child"_s, &child}, {u"grandchild"_s, &grandchild}, {u"sibling"_s, &sibling}};
    const std::map<QString, state::Provider<QString>> providers {{u"greeting"_s, greetingProvider},
        {u"shout"_s, shoutProvider}, {u"loud"_s, loudProvider}, {u"name a"_s, nameFamily(u"a"_s)},
        {u"name b"_s, nameFamily(u"b"_s)}};

    // Read everything everywhere first, so values made in one scope cannot leak into another.
    for (const auto& [name, scope] : scopes)
        for (const auto& [label, provider] : providers)
            scope->read(provider);

    // This row builds a scope from overrides alone, without a parent, and expects defaultScope()
    // to be that scope even though root is still alive.
    if (where == u"test") {
        state::ProviderScope test {{greetingProvider.overrideWithValue(u"hi"_s)}};
        QCOMPARE(test.read(greetingProvider), expected);
        QCOMPARE(&state::defaultScope(), &test);
        return;
    }
    QCOMPARE(scopes.at(where)->read(providers.at(what)), expected);
}

void TestState::autoDisposedWhenTheLastWatcherGoes()
{
    state::ProviderScope scope;
    QObject window;
    // Ties the scope to the window, so the watches below can name just a child object and find the
    // scope through its parents.
    scope.attach(&window);
    auto* first = new QObject(&window);
    auto* second = new QObject(&window);
    QList<int> seen;
    state::watch(first, derivedProvider, [&](int value) { seen << value; });
    state::watch(second, derivedProvider, [&](int value) { seen << value; });
    state::watch(second, keptProvider, [](int) {});
    QCOMPARE(seen, (QList<int> {2, 2}));

    delete first;
    QVERIFY(scope.isAlive(derivedProvider));
    delete second;
    // Checked right after the delete, with no events processed: disposal happens as the last
    // watcher goes. sourceProvider follows because derivedProvider was its only watcher.
    QVERIFY(!scope.isAlive(derivedProvider));
    QVERIFY(!scope.isAlive(sourceProvider));
    QVERIFY(scope.isAlive(keptProvider));
    QCOMPARE(counts.disposed[u"derived"_s], 1);
    QCOMPARE(counts.disposed[u"source"_s], 1);
    QCOMPARE(counts.disposed[u"kept"_s], 0);

    auto* third = new QObject(&window);
    state::watch(third, derivedProvider, [&](int value) { seen << value; });
    // The disposed value is not reused: the new watcher causes a second computation of both
    // providers.
    QCOMPARE(counts.computed[u"derived"_s], 2);
    QCOMPARE(counts.computed[u"source"_s], 2);
    delete third;

    // A read with nothing watching keeps the value until the event loop runs.
    QCOMPARE(scope.read(derivedProvider), 2);
    QVERIFY(scope.isAlive(derivedProvider));
    // Stands in for a turn of the event loop; the unwatched value is released by a posted event.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!scope.isAlive(derivedProvider));
    QCOMPARE(counts.computed[u"derived"_s], 3);
}

void TestState::recomputesOncePerChange_data()
{
    QTest::addColumn<QList<int>>("assignments");
    QTest::addColumn<int>("bComputed");
    QTest::addColumn<int>("cComputed");
    QTest::addColumn<int>("dComputed");
    QTest::addColumn<int>("parityUserComputed");
    QTest::addColumn<QList<int>>("dSeen");

    // a goes from 1 to 4: b is 8, c is 5 and d is 13. Each count is 2, the first computation plus
    // one; parity goes from 1 to 0, so its user computes again too.
    QTest::newRow("one change") << QList<int> {4} << 2 << 2 << 2 << 2 << QList<int> {4, 13};
    // Setting the value a already has must compute nothing and call no listener.
    QTest::newRow("same value") << QList<int> {1} << 1 << 1 << 1 << 1 << QList<int> {4};
    QTest::newRow("parity unchanged") << QList<int> {3} << 2 << 2 << 2 << 1 << QList<int> {4, 10};
    // Listeners run after every single assignment, so d passes through 7 (a = 2) before it reaches
    // 10 (a = 3); changes are not gathered into one.
    QTest::newRow("two changes") << QList<int> {2, 3} << 3 << 3 << 3 << 3 << QList<int> {4, 7, 10};
}

void TestState::recomputesOncePerChange()
{
    QFETCH(QList<int>, assignments);
    QFETCH(int, bComputed);
    QFETCH(int, cComputed);
    QFETCH(int, dComputed);
    QFETCH(int, parityUserComputed);
    QFETCH(QList<int>, dSeen);

    state::ProviderScope scope;
    QObject owner;
    QList<int> seen;
    state::watch(scope, &owner, dProvider, [&](int d) { seen << d; });
    state::watch(scope, &owner, parityUserProvider, [](const QString&) {});
    for (const int a : assignments)
        aProvider.set(scope, a);

    QCOMPARE(counts.computed[u"b"_s], bComputed);
    QCOMPARE(counts.computed[u"c"_s], cComputed);
    QCOMPARE(counts.computed[u"d"_s], dComputed);
    QCOMPARE(counts.computed[u"parity user"_s], parityUserComputed);
    QCOMPARE(seen, dSeen);

    aProvider.update(scope, [](int a) { return a + 1; });
    // Follows from d = 3a + 1: after the row {4}, update() makes a 5 and d must be 16.
    QCOMPARE(seen.last(), 3 * (assignments.last() + 1) + 1);
}

void TestState::staleDependencyOfAnInvalidatedProvider()
{
    // Nothing listens, so the change of a is only noted; d is then invalidated and read: it must
    // compute once, with the fresh b and c, and not again because they changed meanwhile.
    state::ProviderScope scope;
    QCOMPARE(scope.read(dProvider), 4);
    aProvider.set(scope, 2);
    scope.invalidate(dProvider);
    // With a = 2, b is 4 and c is 3, which makes 7.
    QCOMPARE(scope.read(dProvider), 7);
    QCOMPARE(scope.read(dProvider), 7);
    // One computation for each of the two values; the last read has to be answered from the stored
    // 7.
    QCOMPARE(counts.computed[u"d"_s], 2);
    QCOMPARE(counts.computed[u"b"_s], 2);
}

void TestState::taskProviderStates()
{
    state::ProviderScope scope;
    QObject owner;
    QStringList seen;
    state::watch(scope, &owner, loadedProvider, [&](const state::AsyncValue<int>& value) { seen << describe(value); });
    loader.answer(1);
    // Starts a new load while the old result stays visible, hence "loading(1)" and not a bare
    // "loading".
    scope.invalidate(loadedProvider);
    loader.answer(2);
    scope.invalidate(loadedProvider);
    loader.answer(-1);
    // After the failure there is no value to carry along, so this reload shows as plain "loading".
    scope.invalidate(loadedProvider);
    // A result that comes after its computation was replaced is dropped.
    scope.invalidate(loadedProvider);
    // Goes to the older of the two waiting loads, whose computation was already replaced, so 3
    // never shows up; the 4 belongs to the current one. The second invalidation adds no entry
    // either, since the state was already "loading".
    loader.answer(3);
    loader.answer(4);
    QCOMPARE(seen,
        (QStringList {u"loading"_s, u"data 1"_s, u"loading(1)"_s, u"data 2"_s, u"loading(2)"_s, u"error boom"_s,
            u"loading"_s, u"data 4"_s}));
}

void TestState::streamProviderStates()
{
    state::ProviderScope scope;
    auto* owner = new QObject;
    QStringList seen;
    state::watch(scope, owner, liveProvider, [&](const state::AsyncValue<int>& value) { seen << describe(value); });
    rows.add(1);
    // An equal value is not delivered again, so "data 1" appears once.
    rows.add(1);
    rows.add(2);
    filterProvider.set(scope, u"open"_s);
    // Still one listener: the rebuild caused by the filter has dropped the old subscription as it
    // made the new one.
    QCOMPARE(rows.listenerCount(), 1);
    rows.add(3);
    rows.addError(std::make_exception_ptr(std::runtime_error("disk I/O error")));
    // An error does not end the subscription; the next row replaces it with data.
    rows.add(4);
    rows.add(13);
    QCOMPARE(seen,
        (QStringList {u"loading"_s, u"data 1"_s, u"data 2"_s, u"loading(2)"_s, u"data 3"_s, u"error disk I/O error"_s,
            u"data 4"_s, u"error unlucky row"_s}));
    delete owner;
    QCOMPARE(rows.listenerCount(), 0);

    QObject other;
    QStringList immediate;
    state::watch(
        scope, &other, immediateProvider, [&](const state::AsyncValue<int>& value) { immediate << describe(value); });
    // A value that arrives during the subscription becomes the first state, with no "loading"
    // before it.
    QCOMPARE(immediate, QStringList {u"data 42"_s});
}

void TestState::liveQueryStream()
{
    state::ProviderScope scope;
    auto* owner = new QObject;
    QStringList seen;
    // Errors are tested before values, and a trailing "…" marks rows kept from the replaced query
    // while the new one has not answered.
    state::watch(scope, owner, queriedProvider, [&](const state::AsyncValue<QList<int>>& rows) {
        seen << (rows.hasError()  ? rows.errorMessage()
                : rows.hasValue() ? u"%1 rows%2"_s.arg(rows.value().size()).arg(rows.isLoading() ? u"…"_s : QString())
                                  : u"loading"_s);
        // Changing what the query depends on from inside its own delivery replaces the query while it
        // emits: it must go only after the emission.
        if (rows.hasValue() && rows.value().size() == 2 && !rows.isLoading())
            filterProvider.set(scope, u"changed"_s);
    });
    QCOMPARE(FakeQuery::instances.size(), 1);
    Q_EMIT FakeQuery::instances.last()->resultReady({1});
    // Two rows make the listener change the filter in the middle of this emission, so both "2
    // rows" and "2 rows…" are recorded before the call returns.
    Q_EMIT FakeQuery::instances.last()->resultReady({1, 2});
    QCOMPARE(FakeQuery::instances.size(), 2); // the replaced one waits for deleteLater
    Q_EMIT FakeQuery::instances.first()->resultReady({1, 2, 3}); // disconnected: ignored
    Q_EMIT FakeQuery::instances.last()->errorOccurred(std::make_exception_ptr(std::runtime_error("no such table")));
    QCOMPARE(seen, (QStringList {u"loading"_s, u"1 rows"_s, u"2 rows"_s, u"2 rows…"_s, u"no such table"_s}));

    // Deferred deletions need the event loop, which is not running here, so they are carried out
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(FakeQuery::instances.size(), 1);
    delete owner;
    // No emission is under way this time, so the query goes at once, without another round of
    // deferred deletion.
    QVERIFY(FakeQuery::instances.isEmpty());
}

void TestState::notifierKeepsItsObjectAcrossRebuilds()
{
    state::ProviderScope scope;
    QObject owner;
    QList<Session> seen;
    state::watch(scope, &owner, sessionProvider, [&](const Session& session) { seen << session; });
    SessionController& controller = sessionProvider.notifier(scope);
    controller.signIn(u"ada"_s);
    // Results in an equal session, so the listener is not called a second time.
    controller.signIn(u"ada"_s);
    activeSchoolProvider.set(scope, u"s2"_s);
    // The rebuild for school s2 replaces the state but not the controller, so references held by
    // callers stay valid.
    QCOMPARE(&sessionProvider.notifier(scope), &controller);
    QCOMPARE(seen, (QList<Session> {{QString(), u"s1"_s}, {u"ada"_s, u"s1"_s}, {QString(), u"s2"_s}}));
    // The first build and the one for s2; neither sign-in counts, as setState() does not build.
    QCOMPARE(counts.computed[u"session build"_s], 2);

    state::ProviderScope child {
        scope, {sessionProvider.overrideWith([] { return std::make_unique<FakeSessionController>(); })}};
    QCOMPARE(child.read(sessionProvider), (Session {u"fake"_s, u"s9"_s}));
    QVERIFY(qobject_cast<SessionController*>(&sessionProvider.notifier(child)) != &controller);
    // The override lives in the child only; the parent keeps its own controller and state.
    QCOMPARE(scope.read(sessionProvider).school, u"s2"_s);
}

void TestState::failuresReachReadersAndTheSink()
{
    QStringList reports;
    const auto previous = async::setErrorSink([&](std::exception_ptr error, const QString& context) {
        reports << context + u": "_s + async::describeException(error);
    });
    state::ProviderScope scope;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, scope.read(brokenProvider));
    // Each of the two providers watches the other; this must end in a logic_error instead of
    // endless recursion.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, scope.read(cycleAProvider));

    QObject owner;
    int calls = 0;
    state::watch(scope, &owner, brokenProvider, [&](int) { ++calls; });
    // A listener is not called for a computation that throws; the error goes to the sink instead,
    // with "provider listener" as its context.
    QCOMPARE(calls, 0);
    // Exactly one report: the two reads above threw to their caller and left nothing in the sink.
    QCOMPARE(reports, QStringList {u"provider listener: no database"_s});
    async::setErrorSink(previous);
}

// A core application without a GUI is enough, since the tests use only plain QObjects and posted
// events.
QTEST_GUILESS_MAIN(TestState)
#include "test_state.moc"
