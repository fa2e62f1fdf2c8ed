/*
 * Lets a coroutine wait until a window has been drawn once. An event filter on the whole
 * application looks for the paint, a timer limits the wait, and both paths end in finish.
 */
#include "app/root/first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <qcoro/qcorosignal.h>

namespace quillora::app {

FirstPaintWatch::FirstPaintWatch(QWidget* view, std::chrono::milliseconds atMost)
    : m_view(view)
{
    m_fallback.setSingleShot(true);
    connect(&m_fallback, &QTimer::timeout, this, &FirstPaintWatch::finish);
    m_fallback.start(atMost);
    qApp->installEventFilter(this);
}

bool FirstPaintWatch::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = event->type() == QEvent::Paint ? qobject_cast<QWidget*>(watched) : nullptr;
    if (widget && m_view && widget->window() == m_view->window()) {
        // Removed at the first paint, so further paints in the same pass do not queue finish
        // again.
        qApp->removeEventFilter(this);
        // The paint pass that draws the window ends before the next queued call.
        QTimer::singleShot(0, this, &FirstPaintWatch::finish);
    }
    return QObject::eventFilter(watched, event);
}

void FirstPaintWatch::finish()
{
    // The timer may run out between the paint and the queued call; the flag keeps done to one
    // emission.
    if (m_done)
        return;
    m_done = true;
    qApp->removeEventFilter(this);
    m_fallback.stop();
    Q_EMIT done();
}

QCoro::Task<> firstPaintOf(QWidget* view, std::chrono::milliseconds atMost)
{
    // The watch lives in the coroutine's frame, so it lasts until the wait is over.
    FirstPaintWatch watch(view, atMost);
    if (watch.isDone())
        co_return;
    auto painted = qCoro(&watch, &FirstPaintWatch::done);
    co_await std::move(painted);
}

} // namespace quillora::app
