#include "core/async/clock.h"

#include <QTimer>

namespace quillora::async {
namespace {

// Owns its QTimer until destroyed; the QTimer itself goes with deleteLater so that destroying the
// handle from inside the callback does not delete the object that is emitting.
class QtTimer final : public Timer {
public:
    QtTimer(std::chrono::milliseconds delay, std::function<void()> callback)
        : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, std::move(callback));
        m_timer->start(delay);
    }

    ~QtTimer() override
    {
        m_timer->stop();
        m_timer->disconnect();
        m_timer->deleteLater();
    }

private:
    QTimer* m_timer;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    std::unique_ptr<Timer> startTimer(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        return std::make_unique<QtTimer>(delay, std::move(callback));
    }
};

Clock* installedClock = nullptr;

} // namespace

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}

Clock& clock()
{
    return installedClock ? *installedClock : systemClock();
}

void setClock(Clock* clock)
{
    installedClock = clock;
}

ClockOverride::ClockOverride(Clock& clock)
    : m_previous(installedClock)
{
    installedClock = &clock;
}

ClockOverride::~ClockOverride()
{
    installedClock = m_previous;
}

} // namespace quillora::async
