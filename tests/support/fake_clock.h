#pragma once

#include "core/async/clock.h"

#include <QTimeZone>

#include <memory>
#include <vector>

namespace quillora::async {

// A clock for tests: time stands still until advance() moves it, firing the timers that fall due on
// the way, in the order they are due (timers started by a callback fire too when they fall inside the
// step). Install it with ClockOverride.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2024, 9, 2), QTime(8, 0), QTimeZone::utc()));

    QDateTime now() const override;
    std::unique_ptr<Timer> startTimer(std::chrono::milliseconds delay, std::function<void()> callback) override;

    void advance(std::chrono::milliseconds step);
    // Timers started and neither fired nor cancelled.
    int pendingTimers() const;

private:
    struct Entry;
    class Handle;

    qint64 m_nowMs;
    quint64 m_nextSequence = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

} // namespace quillora::async
