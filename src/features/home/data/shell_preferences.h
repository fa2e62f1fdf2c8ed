#pragma once

#include "core/state/provider.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QSettings;

namespace quillora::home {

// The preference entry of the side navigation's folded state.
inline constexpr char kSidebarCollapsedKey[] = "sidebar_collapsed";

// Where the shell keeps the user's choice of a folded or full side navigation between runs.
class ShellPreferenceStore {
public:
    virtual ~ShellPreferenceStore() = default;
    // The stored choice, or none when the user never chose.
    virtual QCoro::Task<std::optional<bool>> readSidebarCollapsed() = 0;
    virtual QCoro::Task<> writeSidebarCollapsed(bool collapsed) = 0;
};

// The choice for this run only.
class InMemoryShellPreferenceStore final : public ShellPreferenceStore {
public:
    explicit InMemoryShellPreferenceStore(std::optional<bool> stored = std::nullopt)
        : m_stored(stored)
    {
    }
    QCoro::Task<std::optional<bool>> readSidebarCollapsed() override;
    QCoro::Task<> writeSidebarCollapsed(bool collapsed) override;
    std::optional<bool> stored() const { return m_stored; }

private:
    std::optional<bool> m_stored;
};

// The choice in the user's settings under kSidebarCollapsedKey; an entry that is not a boolean reads as none.
class SettingsShellPreferenceStore final : public ShellPreferenceStore {
public:
    explicit SettingsShellPreferenceStore(std::unique_ptr<QSettings> settings);
    ~SettingsShellPreferenceStore() override;
    QCoro::Task<std::optional<bool>> readSidebarCollapsed() override;
    QCoro::Task<> writeSidebarCollapsed(bool collapsed) override;

private:
    std::unique_ptr<QSettings> m_settings;
};

// The store the shell uses (kept): the application's settings.
extern const state::Provider<std::shared_ptr<ShellPreferenceStore>> shellPreferenceStoreProvider;

// The one process-wide request to fold (true) or unfold (false) the side navigation without storing the
// choice; none asks nothing (kept). The master academia page writes it; the home shell listens.
extern const state::ValueProvider<std::optional<bool>> sidebarFoldRequest;

} // namespace quillora::home
