#pragma once

#include "data/sync/sync_status.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;

namespace quillora::async {
class Timer;
}

namespace quillora::widgets {
class IconView;
}

namespace quillora::sync_status {

class SyncStatusSource;
class CountRow;

// A read-only panel of the sync connection: connected or not, the last sync, and how many rows of the schools,
// role assignments and subjects the device holds. While the local database is not ready it only says so.
class SyncStatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit SyncStatusPanel(QWidget* parent = nullptr);
    ~SyncStatusPanel() override;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showStatus(const sync::SyncStatus& status);
    void retranslate();
    // While the panel shows a last sync, reads "N minutes ago" again as the minutes pass.
    void scheduleRefresh();

    std::shared_ptr<SyncStatusSource> m_source;
    sync::SyncStatus m_status;
    QLabel* m_initialising = nullptr;
    widgets::IconView* m_icon = nullptr;
    QLabel* m_connection = nullptr;
    QLabel* m_lastSynced = nullptr;
    std::vector<CountRow*> m_counts;
    std::unique_ptr<async::Timer> m_refresh;
};

} // namespace quillora::sync_status
