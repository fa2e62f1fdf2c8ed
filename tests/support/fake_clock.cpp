/*
 * Timers are entries shared between the clock's list and the handle the caller owns. Destroying a
 * handle marks its entry as cancelled and leaves the list alone, so a callback may drop any handle
 * while advance() is running; marked entries are swept out on its next pass.
 */
#include "support/fake_clock.h"

#include <algorithm>

namespace quillora::async {

struct FakeClock::Entry {
    qint64 dueMs;
    quint64 sequence;
    std::function<void()> callback;
    bool cancelled = false;
};

class FakeClock::Handle final : public Timer {
public:
    explicit Handle(std::shared_ptr<Entry> entry)
        : m_entry(std::move(entry))
    {
    }
    ~Handle() override { m_entry->cancelled = true; }

private:
    std::shared_ptr<Entry> m_entry;
};

FakeClock::FakeClock(QDateTime start)
    : m_nowMs(start.toMSecsSinceEpoch())
{
}

QDateTime FakeClock::now() const
{
    return QDateTime::fromMSecsSinceEpoch(m_nowMs, QTimeZone::utc());
}

std::unique_ptr<Timer> FakeClock::startTimer(std::chrono::milliseconds delay, std::function<void()> callback)
{
    // A negative delay counts as zero. Even then nothing fires here: the callback waits for the
    // next advance(), and a step of zero is enough.
    auto entry = std::make_shared<Entry>(
        Entry {m_nowMs + std::max<qint64>(0, delay.count()), m_nextSequence++, std::move(callback)});
    m_entries.push_back(entry);
    return std::make_unique<Handle>(std::move(entry));
}

void FakeClock::advance(std::chrono::milliseconds step)
{
    const qint64 targetMs = m_nowMs + step.count();
    // The list is searched afresh after each callback, which may have started or cancelled timers.
    // Advancing 100 ms from 0, a timer due at 30 that starts one of 50 ms sees it fire at 80, in
    // the same step.
    for (;;) {
        std::erase_if(m_entries, [](const auto& entry) { return entry->cancelled; });
        const auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
            return a->dueMs != b->dueMs ? a->dueMs < b->dueMs : a->sequence < b->sequence;
        });
        if (next == m_entries.end() || (*next)->dueMs > targetMs)
            break;
        const std::shared_ptr<Entry> entry = *next;
        m_entries.erase(next);
        m_nowMs = std::max(m_nowMs, entry->dueMs);
        entry->cancelled = true;
        const auto callback = std::move(entry->callback);
        callback();
    }
    m_nowMs = targetMs;
}

int FakeClock::pendingTimers() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](const auto& entry) { return !entry->cancelled; }));
}

} // namespace quillora::async
