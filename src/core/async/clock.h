#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace quillora::async {

// A pending single-shot timer. Destroying it cancels the callback; that is safe inside the callback too.
class Timer {
public:
    virtual ~Timer() = default;
};

// The time and the timers of the application, replaceable in tests (FakeClock). Code that needs the
// time of day or a delay asks clock() rather than QDateTime or QTimer, so a test can move time on.
class Clock {
public:
    virtual ~Clock() = default;

    // The current time, in UTC.
    virtual QDateTime now() const = 0;

    // Calls `callback` once, on this thread, after `delay`, unless the timer is destroyed first.
    [[nodiscard]] virtual std::unique_ptr<Timer> startTimer(
        std::chrono::milliseconds delay, std::function<void()> callback)
        = 0;
};

// The real clock: the system time and Qt timers.
Clock& systemClock();

// The clock of the process: the system clock unless a test installed another.
Clock& clock();
// Installs `clock` as the process clock (nullptr restores the system clock). The caller keeps ownership.
void setClock(Clock* clock);

// Installs a clock for as long as it lives, then restores the previous one.
class ClockOverride {
public:
    explicit ClockOverride(Clock& clock);
    ~ClockOverride();
    ClockOverride(const ClockOverride&) = delete;
    ClockOverride& operator=(const ClockOverride&) = delete;

private:
    Clock* m_previous;
};

} // namespace quillora::async
