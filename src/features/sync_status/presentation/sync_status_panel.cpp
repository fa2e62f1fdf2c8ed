/*
 * Shows the sync connection in one of two shapes, chosen once in the constructor: a single notice
 * while the local database is not ready, or a connection row, a last-sync line and live row
 * counts. Status changes enter through showStatus, which stores the status and hands over to
 * retranslate. That method rebuilds the texts from the stored status and rearms the minute timer;
 * the timer, a language change and the panel's reappearance all lead back to it. The row counts
 * follow their own live queries, independent of the status.
 */
#include "features/sync_status/presentation/sync_status_panel.h"

#include "core/async/clock.h"
#include "core/state/provider_scope.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "data/local/power_sync_db.h"
#include "features/sync_status/data/local_row_counts.h"
#include "features/sync_status/data/sync_status_source.h"
#include "l10n/last_sync_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::sync_status {

namespace {

const QColor connectedColour(0x2E, 0x7D, 0x32);
const QColor disconnectedColour(0xEF, 0x6C, 0x00);

// A table to count and the message that names it. The label is a function rather than a text, so
// the name is looked up in the current language each time a row is rewritten.
struct CountedTable {
    QString table;
    QString (*label)(const widgets::UiTexts&);
};

// The panel lists its rows in this order. Each table name goes into the count query and also ends
// the row's object name.
const CountedTable countedTables[] = {
    {u"school"_s, [](const widgets::UiTexts& t) { return t.syncPanelTableSchools(); }},
    {u"role_assignment"_s, [](const widgets::UiTexts& t) { return t.syncPanelTableRoleAssignments(); }},
    {u"subject"_s, [](const widgets::UiTexts& t) { return t.navSubjects(); }},
};

} // namespace

// "· Schools synced locally: 3", kept up to date by a live count of the table.
class CountRow : public QLabel {
public:
    CountRow(const CountedTable& table, QWidget* parent)
        : QLabel(parent)
        , m_table(table)
        , m_query(watchRowCount(table.table))
    {
        setObjectName(u"sync_panel_count_"_s + table.table);
        theme::setTextStyle(this, theme::TextStyle::bodyMedium);
        // Each result replaces the stored count, and the whole text is rebuilt around it.
        connect(m_query.get(), &local::LiveQuery::resultReady, this, [this](const local::ResultSet& rows) {
            m_count = rowCountOf(rows);
            retranslate();
        });
        // Gives the row a text with a count of 0 before the first result arrives.
        retranslate();
    }

    void retranslate()
    {
        setText(widgets::uiTexts().syncPanelRowsSyncedLocally(m_table.label(widgets::uiTexts()), m_count));
    }

private:
    CountedTable m_table;
    std::unique_ptr<local::LiveQuery> m_query;
    qlonglong m_count = 0;
};

SyncStatusPanel::SyncStatusPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"sync_status_panel"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // This shape creates neither the other labels nor the status source, so their pointers stay
    // null; retranslate therefore has to test m_initialising before it touches them.
    if (!local::powerSyncReady) {
        m_initialising = widgets::makeLabel({}, theme::TextStyle::bodyMedium, this);
        m_initialising->setObjectName(u"sync_panel_initialising"_s);
        m_initialising->setWordWrap(true);
        column->addWidget(m_initialising);
        retranslate();
        return;
    }

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    m_icon = new widgets::IconView(u"cloud_off"_s, 18, disconnectedColour, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_connection = widgets::makeLabel({}, theme::TextStyle::bodyMedium, this);
    m_connection->setObjectName(u"sync_panel_connection"_s);
    row->addWidget(m_connection, 1);
    column->addLayout(row);
    m_lastSynced = widgets::makeLabel({}, theme::TextStyle::bodySmall, this);
    m_lastSynced->setObjectName(u"sync_panel_last_synced"_s);
    column->addWidget(m_lastSynced);
    column->addSpacing(8);
    for (const CountedTable& table : countedTables) {
        m_counts.push_back(new CountRow(table, this));
        column->addWidget(m_counts.back());
    }

    // The labels must exist by now, because showStatus writes to them. The signal reports only
    // later changes, so the current status is shown once by hand after connecting.
    m_source = state::scopeFor(this).read(syncStatusSourceProvider);
    connect(m_source.get(), &SyncStatusSource::statusChanged, this, &SyncStatusPanel::showStatus);
    showStatus(m_source->current());
}

// Defined here because the header only forward-declares async::Timer, and destroying the
// unique_ptr needs the complete type.
SyncStatusPanel::~SyncStatusPanel() = default;

void SyncStatusPanel::showStatus(const sync::SyncStatus& status)
{
    m_status = status;
    m_icon->setName(status.connected ? u"cloud_done"_s : u"cloud_off"_s);
    m_icon->setColor(status.connected ? connectedColour : disconnectedColour);
    // Before the first sync there is no time to show, so the line is hidden rather than left
    // blank.
    m_lastSynced->setVisible(status.lastSyncedAt.has_value());
    retranslate();
}

void SyncStatusPanel::retranslate()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    if (m_initialising) {
        widgets::bindText(m_initialising, &widgets::UiTexts::syncPanelInitialising);
        return;
    }
    m_connection->setText(m_status.connected ? texts.syncPanelConnected() : texts.syncPanelConnecting());
    // "Connecting…" ends in an ellipsis of its own: the tooltip says it is the whole text.
    m_connection->setToolTip(m_connection->text());
    m_lastSynced->setText(
        m_status.lastSyncedAt ? l10n::lastSyncedText(texts, *m_status.lastSyncedAt, async::clock().now()) : QString());
    // The rows keep their last count, so they can be reworded without a new query.
    for (CountRow* count : m_counts)
        count->retranslate();
    scheduleRefresh();
}

void SyncStatusPanel::scheduleRefresh()
{
    // Dropping the old timer first keeps at most one pending, and leaves none when one of the
    // returns below is taken.
    m_refresh.reset();
    if (!m_status.lastSyncedAt || !isVisible())
        return;
    // The text changes on whole minutes after the sync: wake just past the next one.
    const qint64 sinceMs = m_status.lastSyncedAt->msecsTo(async::clock().now());
    const qint64 minuteMs = 60 * 1000;
    if (sinceMs > 24 * 60 * minuteMs)
        return; // past a day the text is a date and time, which no longer moves
    // For example, 130000 ms after the sync the remainder is 10000, so the wait is 60000 - 10000 +
    // 50 = 50050 ms, which lands 50 ms past the third minute. A sync time ahead of the clock
    // counts as 0 and waits 60050 ms.
    const qint64 untilNextMinute = minuteMs - (std::max<qint64>(sinceMs, 0) % minuteMs) + 50;
    m_refresh = async::clock().startTimer(std::chrono::milliseconds(untilNextMinute), [this] { retranslate(); });
}

// Also restarts the minute timer, which hideEvent stops and scheduleRefresh does not arm while the
// panel is hidden.
void SyncStatusPanel::showEvent(QShowEvent* event)
{
    // "2 minutes ago" is read again whenever the panel comes back into sight.
    retranslate();
    QWidget::showEvent(event);
}

void SyncStatusPanel::hideEvent(QHideEvent* event)
{
    m_refresh.reset();
    QWidget::hideEvent(event);
}

void SyncStatusPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace quillora::sync_status
