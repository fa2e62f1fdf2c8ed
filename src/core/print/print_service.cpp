/*
 * Runs one print from making the document to the plug-in's answer, as a coroutine around a shared
 * job. `layoutPdf` puts the progress band on the window, awaits the producer inside the job's
 * scope, then awaits the plug-in with the finished bytes. Cancel is recorded in the job, which is
 * asked again once the document is made and once the plug-in has answered. A timer helper measures
 * meanwhile how long the event loop stood still, for the closing log line.
 */
#include "core/print/print_service.h"

#include "core/async/run.h"
#include "core/platform/platform_channel.h"
#include "core/print/print_job.h"
#include "core/print/print_progress_bar.h"
#include "quillora/engine/channels.h"

#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace quillora::print {
namespace {

// The window the print was started from, where the progress shows; none when no window has the focus.
QWidget* printingWindow()
{
    QWidget* window = QApplication::activeWindow();
    // With no active window, the first visible top-level widget without a parent stands in; null
    // is left only when there is no such widget either.
    if (!window && !QApplication::topLevelWidgets().isEmpty()) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->isWindow() && !top->parentWidget())
                return top;
    }
    return window;
}

// The longest time the interface thread went without turning its event loop while a print ran.
class EventLoopGaps {
public:
    EventLoopGaps()
    {
        m_clock.start();
        m_last = 0;
        m_tick.setInterval(5);
        // Each tick, due after 5 ms, measures the time since the one before: ticks at 5, 10 and
        // 250 ms leave a longest gap of 240.
        QObject::connect(&m_tick, &QTimer::timeout, &m_tick, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
        m_tick.start();
    }
    // Includes the gap still open since the last tick, which the timer has not reported yet.
    [[nodiscard]] qint64 longest() const { return qMax(m_longest, m_clock.elapsed() - m_last); }
    [[nodiscard]] qint64 elapsed() const { return m_clock.elapsed(); }

private:
    QElapsedTimer m_clock;
    QTimer m_tick;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace

QCoro::Task<bool> layoutPdf(std::function<QCoro::Task<QByteArray>()> producer, QString name)
{
    const auto job = std::make_shared<PrintJob>();
    const EventLoopGaps gaps;
    // The window owns the band and may be destroyed during an await, so this pointer has to clear
    // itself.
    QPointer<PrintProgressBar> progress;
    if (QWidget* window = printingWindow())
        progress = new PrintProgressBar(job, window);
    // Runs on every way out of the coroutine, a thrown failure included.
    const auto closeProgress = qScopeGuard([progress] {
        if (progress)
            progress->deleteLater();
    });

    QByteArray document;
    try {
        const PrintJobScope scope(job);
        auto making = producer();
        document = co_await making;
    } catch (const PrintCancelled&) {
        qInfo().noquote() << u"Print of \"%1\" cancelled while the document was made"_s.arg(name);
        co_return false;
    }
    const qint64 built = gaps.elapsed();
    // A cancel that did not make the producer throw still ends the print here, before the plug-in
    // is called.
    if (job->isCancelled())
        co_return false;

    if (progress) {
        progress->setSending();
        // The plug-in drops the job it is sending, and its answer to printPdf says it was not printed.
        progress->setOnCancel([] {
            async::run(platform::invokePlatformMethod(engine::channels::printing, u"cancelPrint"_s), u"print"_s);
        });
    }
    QVariantMap arguments {{u"name"_s, name}, {u"data"_s, document}};
    auto sending = platform::invokePlatformMethod(engine::channels::printing, u"printPdf"_s, std::move(arguments));
    const QVariant answer = co_await sending;
    const bool printed = answer.toBool() && !job->isCancelled();
    qInfo().noquote() << u"Print of \"%1\" %2: %3 bytes, made in %4 ms, done in %5 ms, longest event-loop gap %6 ms"_s
                             .arg(name, printed ? u"done"_s : u"not printed"_s)
                             .arg(document.size())
                             .arg(built)
                             .arg(gaps.elapsed())
                             .arg(gaps.longest());
    co_return printed;
}

} // namespace quillora::print
