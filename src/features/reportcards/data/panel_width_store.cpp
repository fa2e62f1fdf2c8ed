/*
 * Keeps one panel width behind coroutine read and write calls, in memory or in a QSettings entry;
 * neither kind waits for anything.
 */
#include "features/reportcards/data/panel_width_store.h"

#include <QSettings>

namespace quillora::reportcards {

QCoro::Task<std::optional<double>> InMemoryPanelWidthStore::read()
{
    co_return m_stored;
}

QCoro::Task<> InMemoryPanelWidthStore::write(double width)
{
    m_stored = width;
    co_return;
}

SettingsPanelWidthStore::SettingsPanelWidthStore(std::unique_ptr<QSettings> settings)
    : m_settings(std::move(settings))
{
}

SettingsPanelWidthStore::~SettingsPanelWidthStore() = default;

QCoro::Task<std::optional<double>> SettingsPanelWidthStore::read()
{
    bool ok = false;
    // A missing entry yields an invalid variant and leaves ok false, so a stored 0 stays distinct
    // from no width.
    const double width = m_settings->value(QLatin1StringView(kClassCardsPanelWidthKey)).toDouble(&ok);
    co_return ok ? std::optional(width) : std::nullopt;
}

QCoro::Task<> SettingsPanelWidthStore::write(double width)
{
    m_settings->setValue(QLatin1StringView(kClassCardsPanelWidthKey), width);
    // setValue may hold the change in memory; sync writes it out now.
    m_settings->sync();
    co_return;
}

} // namespace quillora::reportcards
