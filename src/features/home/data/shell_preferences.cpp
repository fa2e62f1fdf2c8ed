/*
 * Keeps the folded state of the side navigation, either in memory or in QSettings, behind one
 * coroutine interface. The provider hands the shell the QSettings version, and a separate value
 * carries fold requests that bypass the store.
 */
#include "features/home/data/shell_preferences.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace quillora::home {

QCoro::Task<std::optional<bool>> InMemoryShellPreferenceStore::readSidebarCollapsed()
{
    co_return m_stored;
}

QCoro::Task<> InMemoryShellPreferenceStore::writeSidebarCollapsed(bool collapsed)
{
    m_stored = collapsed;
    co_return;
}

SettingsShellPreferenceStore::SettingsShellPreferenceStore(std::unique_ptr<QSettings> settings)
    : m_settings(std::move(settings))
{
}

// Defaulted here and not in the header, because deleting the QSettings needs its full type.
SettingsShellPreferenceStore::~SettingsShellPreferenceStore() = default;

QCoro::Task<std::optional<bool>> SettingsShellPreferenceStore::readSidebarCollapsed()
{
    // A missing entry gives an invalid variant, whose text is empty, so it passes every test below
    // and reads as none.
    const QVariant value = m_settings->value(QLatin1StringView(kSidebarCollapsedKey));
    if (value.typeId() == QMetaType::Bool)
        co_return value.toBool();
    // QSettings files give back text.
    const QString text = value.toString();
    if (text == u"true")
        co_return true;
    if (text == u"false")
        co_return false;
    co_return std::nullopt;
}

QCoro::Task<> SettingsShellPreferenceStore::writeSidebarCollapsed(bool collapsed)
{
    m_settings->setValue(QLatin1StringView(kSidebarCollapsedKey), collapsed);
    // Writes the change out now instead of leaving it to a later automatic sync.
    m_settings->sync();
    co_return;
}

const state::Provider<std::shared_ptr<ShellPreferenceStore>> shellPreferenceStoreProvider
    = state::provider<std::shared_ptr<ShellPreferenceStore>>(
        [](state::Ref&) -> std::shared_ptr<ShellPreferenceStore> {
            return std::make_shared<SettingsShellPreferenceStore>(std::make_unique<QSettings>());
        },
        state::keepAlive);

const state::ValueProvider<std::optional<bool>> sidebarFoldRequest
    = state::value<std::optional<bool>>(std::nullopt, state::keepAlive);

} // namespace quillora::home
