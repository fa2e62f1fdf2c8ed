#include "features/sync_status/presentation/sync_refresh.h"

#include "core/async/completion.h"
#include "core/async/run.h"
#include "core/async/timeout.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "data/local/power_sync_db.h"
#include "features/sync_status/data/sync_status_source.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::sync_status {

namespace {

constexpr int pullDistance = 120; // one wheel notch, or as many pixels of drag

bool idle(const sync::SyncStatus& status)
{
    return status.connected && !status.downloading && !status.uploading;
}

QCoro::Task<bool> settled(async::Completion<bool> done)
{
    co_return co_await done;
}

// The first status change from now on that is connected and idle; fails when the status stream ends.
QCoro::Task<bool> nextIdleChange(SyncStatusSource& source, async::Clock& clock)
{
    async::Completion<bool> done;
    QObject guard;
    QObject::connect(&source, &SyncStatusSource::statusChanged, &guard, [done](const sync::SyncStatus& status) {
        if (idle(status))
            done.resolve(true);
    });
    QObject::connect(&source, &SyncStatusSource::ended, &guard,
        [done] { done.reject(std::make_exception_ptr(std::runtime_error("the sync status stream ended"))); });
    co_return co_await async::withTimeout(settled(done), refreshSettleLimit, clock);
}

} // namespace

const state::Provider<std::function<void()>> mediaUploadDrainProvider
    = state::provider([](state::Ref&) { return std::function<void()>([] {}); }, state::keepAlive);

QCoro::Task<RefreshOutcome> refreshSync(state::ProviderScope& scope, RefreshAction onRefresh, async::Clock& clock)
{
    if (onRefresh)
        onRefresh(scope);
    if (!local::powerSyncReady)
        co_return RefreshOutcome::unavailable;
    if (const auto drain = scope.read(mediaUploadDrainProvider))
        drain();
    const std::shared_ptr<SyncStatusSource> source = scope.read(syncStatusSourceProvider);
    const sync::SyncStatus before = source->current();
    if (!before.connected && !before.connecting)
        co_return RefreshOutcome::offline;
    bool timedOut = false;
    try {
        co_await nextIdleChange(*source, clock);
    } catch (const async::TimeoutException&) {
        timedOut = true;
    }
    if (!timedOut)
        co_return RefreshOutcome::synced;
    const sync::SyncStatus after = source->current();
    if (!after.connected)
        co_return RefreshOutcome::offline;
    co_return idle(after) ? RefreshOutcome::synced : RefreshOutcome::stillWorking;
}

QString refreshMessage(RefreshOutcome outcome)
{
    switch (outcome) {
    case RefreshOutcome::offline:
        return widgets::uiTexts().refreshOffline();
    case RefreshOutcome::stillWorking:
        return widgets::uiTexts().refreshStillSyncing();
    case RefreshOutcome::synced:
    case RefreshOutcome::unavailable:
        break;
    }
    return {};
}

SyncRefresh::SyncRefresh(QAbstractScrollArea* child, RefreshAction onRefresh, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_onRefresh(std::move(onRefresh))
{
    setObjectName(u"sync_refresh"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_spinner = new widgets::ProgressSpinner(24, 2.5, theme::ColorRole::primary, this);
    m_spinner->setObjectName(u"sync_refresh_spinner"_s);
    m_spinner->setVisible(false);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    child->setParent(this);
    column->addWidget(child, 1);
    // Only the content's own scrolling counts, not that of lists nested inside it.
    child->viewport()->installEventFilter(this);
}

bool SyncRefresh::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_child->viewport())
        return QWidget::eventFilter(watched, event);
    const QScrollBar* bar = m_child->verticalScrollBar();
    const bool atTop = !bar || bar->value() == bar->minimum();
    switch (event->type()) {
    case QEvent::Wheel: {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        m_overscroll = atTop && delta > 0 ? m_overscroll + delta : 0;
        if (m_overscroll >= pullDistance) {
            m_overscroll = 0;
            startPull();
        }
        break;
    }
    case QEvent::MouseButtonPress:
        m_dragStartY = atTop ? static_cast<QMouseEvent*>(event)->position().toPoint().y() : -1;
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragStartY >= 0
            && static_cast<QMouseEvent*>(event)->position().toPoint().y() - m_dragStartY >= pullDistance)
            startPull();
        m_dragStartY = -1;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SyncRefresh::startPull()
{
    if (m_refreshing)
        return;
    async::run(
        [self = QPointer(this)]() -> QCoro::Task<> {
            if (self)
                co_await self->pull();
        },
        u"pull to sync"_s);
}

QCoro::Task<RefreshOutcome> SyncRefresh::pull()
{
    // The window and the texts are taken before the wait: the screen may be gone when it ends.
    const QPointer<QWidget> window(this->window());
    const QPointer<SyncRefresh> self(this);
    state::ProviderScope& scope = state::scopeFor(this);
    m_refreshing = true;
    m_spinner->setVisible(true);
    RefreshOutcome outcome = RefreshOutcome::unavailable;
    std::exception_ptr failure;
    try {
        outcome = co_await refreshSync(scope, m_onRefresh);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        self->m_refreshing = false;
        self->m_spinner->setVisible(false);
    }
    if (failure)
        std::rethrow_exception(failure);
    const QString message = refreshMessage(outcome);
    if (window && !message.isEmpty())
        widgets::showTransientMessage(window, message);
    if (self)
        Q_EMIT self->refreshed(outcome);
    co_return outcome;
}

} // namespace quillora::sync_status
