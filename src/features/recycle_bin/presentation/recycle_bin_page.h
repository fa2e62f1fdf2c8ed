#pragma once

#include "features/recycle_bin/presentation/bin_entry.h"
#include "features/recycle_bin/presentation/recycle_bin_providers.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedWidget;

namespace quillora::adaptive {
class AdaptiveScreen;
}

namespace quillora::recycle_bin {

class BinLayout;

// What one school deleted, as recognisable groups, each restored whole after one confirmation. Opened on top of
// the current screen; its back button closes it.
class RecycleBinPage : public QWidget {
    Q_OBJECT
public:
    explicit RecycleBinPage(QString schoolId, QWidget* parent = nullptr);

    // The entries now shown (empty while loading or after a failure).
    const QList<BinEntry>& entries() const { return m_entries; }
    BinLayout* shownLayout() const;

    // Asks, restores the entry's whole group, tells the outcome and reloads the list.
    QCoro::Task<> restore(BinEntry entry);
    // Reads the bin again.
    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showBin(const state::AsyncValue<RecycleBin>& bin);
    void render();

    QString m_schoolId;
    std::optional<RecycleBin> m_bin;
    QList<BinEntry> m_entries;
    QLabel* m_title = nullptr;
    QLabel* m_error = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_loading = nullptr;
    adaptive::AdaptiveScreen* m_screen = nullptr;
    QPointer<BinLayout> m_wide;
    QPointer<BinLayout> m_mobile;
};

} // namespace quillora::recycle_bin
