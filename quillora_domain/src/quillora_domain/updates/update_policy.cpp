/*
 * Chooses the update action by comparing the installed version first with the minimum, then with
 * the latest. The action stays unknown when the fetch failed or either the installed or the latest
 * version does not read.
 */
#include "quillora_domain/updates/update_policy.h"

namespace quillora::domain {

UpdateDecision UpdatePolicy::decide(const QString& installed, const std::optional<QString>& latest, bool fetched,
    const std::optional<QString>& minimumSupported) const
{
    const auto installedVersion = AppVersion::tryParse(installed);
    if (!installedVersion || !fetched)
        return {};
    const auto latestVersion = AppVersion::tryParse(latest);
    if (!latestVersion)
        return {};
    // A minimum that does not read as a version is ignored.
    const auto minimum = AppVersion::tryParse(minimumSupported);
    // Must come before the check against the latest: with 1.0.0 installed, minimum 1.2.0 and
    // latest 1.5.0 both hold, and mandatory has to win.
    if (minimum && installedVersion->isOlderThan(*minimum))
        return {UpdateAction::mandatory, latestVersion};
    if (installedVersion->isOlderThan(*latestVersion))
        return {UpdateAction::optional, latestVersion};
    return {UpdateAction::upToDate, latestVersion};
}

} // namespace quillora::domain
