#pragma once

#include "core/async/clock.h"
#include "core/state/provider.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class QAbstractScrollArea;

namespace quillora::widgets {
class ProgressSpinner;
}

namespace quillora::sync_status {

enum class RefreshOutcome { synced, offline, stillWorking, unavailable };

// Invalidates the providers that a screen reads, so that they read again.
using RefreshAction = std::function<void(state::ProviderScope& scope)>;

// Starts the media upload queue's drain without waiting for it. Nothing by default: the media queue points it
// at its drain.
extern const state::Provider<std::function<void()>> mediaUploadDrainProvider;

// How long a pull waits for the sync client to settle.
inline constexpr std::chrono::milliseconds refreshSettleLimit {8000};

// A pull: re-reads the screen's data (always), starts the media upload queue, and waits at most 8 s (on `clock`)
// for a status change that is connected and idle. Offline at once when the client neither is nor tries to be
// connected; after the 8 s the status then decides: not connected offline, busy still working, idle synced.
// A status stream that ends meanwhile fails the pull.
QCoro::Task<RefreshOutcome> refreshSync(
    state::ProviderScope& scope, RefreshAction onRefresh, async::Clock& clock = async::clock());

// What a pull tells the user: the offline and still-syncing messages; nothing for the other outcomes.
QString refreshMessage(RefreshOutcome outcome);

// Pull-to-sync around a screen's scrolling content: pulling past the top of the list (the wheel, or a drag,
// upwards while already at the top) runs refreshSync with a spinner above the content, then shows the
// outcome's message at the bottom of the window for a few seconds.
class SyncRefresh : public QWidget {
    Q_OBJECT
public:
    SyncRefresh(QAbstractScrollArea* child, RefreshAction onRefresh, QWidget* parent = nullptr);

    QAbstractScrollArea* child() const { return m_child; }
    bool isRefreshing() const { return m_refreshing; }
    // Runs a pull as the gesture does; completes with its outcome once the message is shown.
    QCoro::Task<RefreshOutcome> pull();

Q_SIGNALS:
    void refreshed(quillora::sync_status::RefreshOutcome outcome);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startPull();

    QAbstractScrollArea* m_child;
    RefreshAction m_onRefresh;
    widgets::ProgressSpinner* m_spinner;
    bool m_refreshing = false;
    int m_overscroll = 0;
    int m_dragStartY = -1;
};

} // namespace quillora::sync_status

Q_DECLARE_METATYPE(quillora::sync_status::RefreshOutcome)
