/*
 * Tests the timing helpers, the detached task runner and the calls to platform plug-ins without
 * real waiting. Time comes from a fake clock that a test moves by hand, so timers fire inside
 * advance() and results can be checked right after it. Tasks are started through record(), which
 * writes their end into an Outcome, or through async::run(), whose failures a SinkRecorder
 * collects. The messenger and the error sink are shared by the whole process, so a test that
 * replaces one has to put it back.
 */
#include "core/async/debouncer.h"
#include "core/async/error_sink.h"
#include "core/async/run.h"
#include "core/async/timeout.h"
#include "core/platform/engine_access.h"
#include "core/platform/platform_channel.h"
#include "quillora/engine/messenger.h"
#include "support/fake_clock.h"

#include <QTest>

#include <map>
#include <optional>

using namespace std::chrono_literals;
using namespace quillora;
using namespace Qt::StringLiterals;

namespace {

// What a task ended with: its value, or the type and text of what it threw.
template <typename T> struct Outcome {
    // Stays false while the task is suspended, which lets a test tell "not finished" from
    // "finished with an error".
    bool done = false;
    std::optional<T> value;
    QString error;
};

// Callers drop the returned task and look at `outcome` instead, so `outcome` must outlive the
// coroutine. The task is taken by value and so stays in the coroutine's own frame while it waits.
template <typename T> QCoro::Task<> record(QCoro::Task<T> task, Outcome<T>& outcome)
{
    // C++ takes the first handler that matches, so the specific types stand before std::exception;
    // each leaves its own text, which the data rows compare.
    try {
        outcome.value = co_await std::move(task);
    } catch (const async::TimeoutException&) {
        outcome.error = QStringLiteral("timeout");
    } catch (const platform::PlatformException& e) {
        outcome.error = QStringLiteral("platform %1: %2 %3").arg(e.code(), e.message(), e.details().toString());
    } catch (const platform::MissingPluginException& e) {
        outcome.error = QStringLiteral("missing %1 %2").arg(e.channel(), e.method());
    } catch (const std::exception& e) {
        outcome.error = QString::fromUtf8(e.what());
    }
    // Reached after a value and after a caught exception alike.
    outcome.done = true;
}

// A negative value asks for a failure once the delay is over, so one helper serves the good and
// the failing rows.
QCoro::Task<int> valueAfter(std::chrono::milliseconds delay, int value, async::Clock& clock)
{
    co_await async::sleepFor(delay, clock);
    if (value < 0)
        throw std::runtime_error("failed");
    co_return value;
}

// Ends without ever suspending, which is the case of a task that is done before anyone waits for
// it.
QCoro::Task<int> readyValue()
{
    co_return 7;
}

// Collects what reaches the error sink while it lives.
class SinkRecorder {
public:
    // The sink refers to this object, so the recorder must stay where it is while installed. The
    // sink found before is kept, and the destructor puts it back.
    SinkRecorder()
    {
        m_previous = async::setErrorSink([this](std::exception_ptr error, const QString& context) {
            reports << context + QStringLiteral(": ") + async::describeException(error);
        });
    }
    ~SinkRecorder() { async::setErrorSink(std::move(m_previous)); }

    QStringList reports;

private:
    async::ErrorSink m_previous;
};

// Plug-in channels answered by scripted results, at once or when the test says.
class FakeMessenger final : public engine::Messenger {
public:
    // An empty handler removes the channel, so that hasHandler() and invokeMethod() then treat it
    // as never registered.
    void setMethodHandler(const QString& channel, engine::MethodHandler handler) override
    {
        if (handler)
            m_handlers[channel] = std::move(handler);
        else
            m_handlers.erase(channel);
    }
    bool hasHandler(const QString& channel) const override { return m_handlers.contains(channel); }
    // The reply is handed on to the handler, which may call it at once or keep it for later; a
    // channel without a handler is answered immediately.
    void invokeMethod(const QString& channel, const engine::MethodCall& call, engine::MethodReply reply) override
    {
        const auto handler = m_handlers.find(channel);
        if (handler == m_handlers.end())
            reply(engine::MethodResult::notImplemented());
        else
            handler->second(call, std::move(reply));
    }

private:
    std::map<QString, engine::MethodHandler> m_handlers;
};

} // namespace

class TestAsync : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fakeClockFiresDueTimersInOrder();
    void debounceRunsOnceAfterTheLastTrigger_data();
    void debounceRunsOnceAfterTheLastTrigger();
    void debounceCancelAndFlush();
    void timeout_data();
    void timeout();
    void runnerHandsExceptionsToTheSink();
    void runnerKeepsTheCoroutineAlive();
    void platformCall_data();
    void platformCall();
};

void TestAsync::fakeClockFiresDueTimersInOrder()
{
    async::FakeClock clock;
    const QDateTime start = clock.now();
    QStringList fired;
    auto note = [&](const QString& name) {
        // `name` is captured by copy because it is a parameter of note() and gone when the timer
        // fires; the rest outlives the timers.
        return [&, name] { fired << QStringLiteral("%1@%2").arg(name).arg(start.msecsTo(clock.now())); };
    };
    // The timers are held in variables because letting go of one cancels it, as the reset below
    // shows.
    auto late = clock.startTimer(300ms, note(QStringLiteral("late")));
    auto first = clock.startTimer(100ms, note(QStringLiteral("first")));
    auto cancelled = clock.startTimer(150ms, note(QStringLiteral("cancelled")));
    std::unique_ptr<async::Timer> chained;
    // Starts a new timer from inside a running one. It is due at 100 + 50 = 150, within the same
    // advance to 200, so the clock has to pick it up on the way and show 150 when it fires.
    auto second = clock.startTimer(100ms, [&] {
        fired << QStringLiteral("second@%1").arg(start.msecsTo(clock.now()));
        chained = clock.startTimer(50ms, note(QStringLiteral("chained")));
    });
    cancelled.reset();

    clock.advance(200ms);
    // "first" and "second" are due at the same moment and fire in the order they were started.
    QCOMPARE(fired, (QStringList {u"first@100"_s, u"second@100"_s, u"chained@150"_s}));
    QCOMPARE(start.msecsTo(clock.now()), 200);
    // Only "late", due at 300, is left; the cancelled timer no longer counts.
    QCOMPARE(clock.pendingTimers(), 1);

    clock.advance(100ms);
    QCOMPARE(fired.last(), u"late@300"_s);
    QCOMPARE(clock.pendingTimers(), 0);
}

void TestAsync::debounceRunsOnceAfterTheLastTrigger_data()
{
    QTest::addColumn<QList<int>>("keystrokes");
    QTest::addColumn<QList<int>>("saves");

    QTest::newRow("one keystroke") << QList<int> {0} << QList<int> {650};
    // Each keystroke starts the delay again, so only the last one counts: 640 + 650 = 1290.
    QTest::newRow("a burst saves once") << QList<int> {0, 100, 200, 640} << QList<int> {1290};
    // Each pause is 649 ms, one less than the delay, so nothing is saved until 1298 + 650 = 1948.
    QTest::newRow("one ms short of the delay") << QList<int> {0, 649, 1298} << QList<int> {1948};
    // The keystroke at 750 falls exactly when the first save is due, 100 + 650. The save goes
    // first and the keystroke opens a new burst, which ends at 800 + 650 = 1450.
    QTest::newRow("a pause between bursts") << QList<int> {0, 100, 750, 800} << QList<int> {750, 1450};
}

void TestAsync::debounceRunsOnceAfterTheLastTrigger()
{
    QFETCH(QList<int>, keystrokes);
    QFETCH(QList<int>, saves);

    async::FakeClock clock;
    const QDateTime start = clock.now();
    QList<int> saved;
    async::Debouncer autosave(
        650ms, [&] { saved << int(start.msecsTo(clock.now())); }, clock);
    for (const int at : keystrokes) {
        // The keystrokes are given as times since the start, so the clock moves by the difference.
        // Moving it before the trigger lets a save that is due at that very moment run first.
        clock.advance(std::chrono::milliseconds(at - start.msecsTo(clock.now())));
        autosave.trigger();
    }
    clock.advance(5s);
    QCOMPARE(saved, saves);
    QVERIFY(!autosave.isPending());
}

void TestAsync::debounceCancelAndFlush()
{
    async::FakeClock clock;
    int saves = 0;
    async::Debouncer autosave(
        650ms, [&] { ++saves; }, clock);

    autosave.trigger();
    autosave.cancel();
    clock.advance(1s);
    QCOMPARE(saves, 0);

    // flush() runs the waiting action at once and uses up the timer, so the second that follows
    // adds no further save; with nothing waiting, flush() does nothing.
    autosave.trigger();
    autosave.flush();
    QCOMPARE(saves, 1);
    clock.advance(1s);
    QCOMPARE(saves, 1);
    autosave.flush();
    QCOMPARE(saves, 1);

    // An action that throws reaches the sink and leaves the debouncer usable.
    SinkRecorder sink;
    async::Debouncer failing(
        10ms, [] { throw std::runtime_error("disk full"); }, clock);
    failing.trigger();
    clock.advance(10ms);
    // The text before the colon is the context that the debouncer passes to the sink.
    QCOMPARE(sink.reports, QStringList {u"debounced action: disk full"_s});
    failing.trigger();
    QVERIFY(failing.isPending());
}

void TestAsync::timeout_data()
{
    QTest::addColumn<int>("taskMs");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<QString>("expected");

    QTest::newRow("answers in time") << 100 << 5 << 200 << u"5"_s;
    QTest::newRow("too slow") << 300 << 5 << 200 << u"timeout"_s;
    QTest::newRow("fails in time") << 100 << -1 << 200 << u"failed"_s;
    // The limit is reached first, so the later exception must neither replace the timeout nor
    // surface elsewhere.
    QTest::newRow("fails too late") << 300 << -1 << 200 << u"timeout"_s;
    // -1 selects the task that is already done; its value wins even against a limit of zero.
    QTest::newRow("already done") << -1 << 7 << 0 << u"7"_s;
}

void TestAsync::timeout()
{
    QFETCH(int, taskMs);
    QFETCH(int, value);
    QFETCH(int, limitMs);
    QFETCH(QString, expected);

    async::FakeClock clock;
    Outcome<int> outcome;
    auto task = taskMs < 0 ? readyValue() : valueAfter(std::chrono::milliseconds(taskMs), value, clock);
    record(async::withTimeout(std::move(task), std::chrono::milliseconds(limitMs), clock), outcome);

    // For a slow row this stops at 299 ms, past the limit of 200 but before the task ends, which
    // proves that the timeout does not wait for the task. For a row in time it stops at 199, just
    // before the limit.
    clock.advance(std::chrono::milliseconds(std::max(limitMs, taskMs) - 1));
    if (limitMs > 0 && taskMs > limitMs)
        QVERIFY(outcome.done);
    // Lets a slow task run to its end as well, so a late value or exception would show if it
    // changed the outcome.
    clock.advance(1s);
    QVERIFY(outcome.done);
    QCOMPARE(outcome.value ? QString::number(*outcome.value) : outcome.error, expected);
    // Neither the timer of the limit nor that of the sleep may be left behind.
    QCOMPARE(clock.pendingTimers(), 0);
}

void TestAsync::runnerHandsExceptionsToTheSink()
{
    SinkRecorder sink;
    async::FakeClock clock;

    async::run(valueAfter(100ms, -1, clock), QStringLiteral("sync"));
    async::run(valueAfter(100ms, 3, clock), QStringLiteral("fine"));
    // Throws before it first suspends, so it is reported before the clock moves, ahead of the task
    // started first.
    async::run(
        []() -> QCoro::Task<> {
            throw std::logic_error("at once");
            // Never reached, but it makes the lambda a coroutine; without it the exception would
            // leave the call itself and not the task.
            co_return;
        },
        QStringLiteral("start"));
    QCOMPARE(sink.reports, QStringList {u"start: at once"_s});

    clock.advance(100ms);
    QCOMPARE(sink.reports, (QStringList {u"start: at once"_s, u"sync: failed"_s}));

    // A sink that throws does not take the process down.
    async::setErrorSink([](std::exception_ptr, const QString&) { throw std::runtime_error("sink broke"); });
    // Announced before the run because the warnings come while it starts. QTest fails the test if
    // an announced message does not arrive, so both the first error and the sink's own must be
    // written.
    QTest::ignoreMessage(QtWarningMsg, "Unhandled error in late : boom");
    QTest::ignoreMessage(QtWarningMsg, "Unhandled error in the error sink : sink broke");
    async::run(
        []() -> QCoro::Task<> {
            throw std::runtime_error("boom");
            co_return;
        },
        QStringLiteral("late"));
}

void TestAsync::runnerKeepsTheCoroutineAlive()
{
    async::FakeClock clock;
    // The token is moved into the lambda, so the weak pointer tells whether the lambda still
    // exists.
    auto token = std::make_shared<QString>(QStringLiteral("captured"));
    const std::weak_ptr<QString> watch = token;
    QString seen;
    // A coroutine made from a lambda reads its captures from the lambda object, not from its own
    // frame. The runner must therefore keep this temporary alive across the sleep, and let it go
    // once the coroutine has ended.
    async::run([token = std::move(token), &seen, &clock]() -> QCoro::Task<> {
        co_await async::sleepFor(50ms, clock);
        seen = *token;
    });
    QVERIFY(!watch.expired());
    clock.advance(50ms);
    QCOMPARE(seen, u"captured"_s);
    QVERIFY(watch.expired());
}

void TestAsync::platformCall_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("later");
    QTest::addColumn<QString>("expected");

    QTest::newRow("success at once") << u"success"_s << false << u"value: opened /tmp/a.pdf"_s;
    QTest::newRow("success later") << u"success"_s << true << u"value: opened /tmp/a.pdf"_s;
    QTest::newRow("error at once") << u"error"_s << false << u"platform unavailable: No keyring ring-1"_s;
    QTest::newRow("error later") << u"error"_s << true << u"platform unavailable: No keyring ring-1"_s;
    QTest::newRow("method unknown") << u"notImplemented"_s << false << u"missing quillora/test open"_s;
    // A removed handler, and in the next row no messenger at all, must look to the caller just
    // like an unknown method.
    QTest::newRow("no handler") << u"none"_s << false << u"missing quillora/test open"_s;
    QTest::newRow("no messenger") << u"noMessenger"_s << false << u"missing quillora/test open"_s;
}

void TestAsync::platformCall()
{
    QFETCH(QString, reply);
    QFETCH(bool, later);
    QFETCH(QString, expected);

    FakeMessenger messenger;
    engine::MethodReply pending;
    messenger.setMethodHandler(
        QStringLiteral("quillora/test"), [&](const engine::MethodCall& call, engine::MethodReply answer) {
            // Left as it is made for the "notImplemented" row, which sets neither a success nor an
            // error.
            engine::MethodResult result;
            if (reply == u"success")
                result = engine::MethodResult::success(QStringLiteral("opened ") + call.argument(u"path"_s).toString());
            else if (reply == u"error")
                result = engine::MethodResult::error(u"unavailable"_s, u"No keyring"_s, u"ring-1"_s);
            // The reply and the result are copied into `pending`, since both are gone once the
            // handler returns. The argument that `pending` takes is ignored.
            if (later)
                pending = [answer, result](engine::MethodResult) { answer(result); };
            else
                answer(result);
        });
    if (reply == u"none")
        messenger.setMethodHandler(QStringLiteral("quillora/test"), {});
    platform::setMessengerForTesting(reply == u"noMessenger" ? nullptr : &messenger);

    Outcome<QVariant> outcome;
    record(platform::invokePlatformMethod(u"quillora/test"_s, u"open"_s, {{u"path"_s, u"/tmp/a.pdf"_s}}), outcome);
    // An immediate reply finishes the task within the call, with no event loop in between; a late
    // one must leave it waiting.
    QCOMPARE(outcome.done, !later);
    if (later)
        pending({});
    QVERIFY(outcome.done);
    QCOMPARE(outcome.value ? u"value: "_s + outcome.value->toString() : outcome.error, expected);
    // The messenger is a local variable, so the shared pointer to it is cleared before it goes
    // away.
    platform::setMessengerForTesting(nullptr);
}

// No window is needed, and with the fake clock no test waits for real time.
QTEST_GUILESS_MAIN(TestAsync)
#include "test_async.moc"
