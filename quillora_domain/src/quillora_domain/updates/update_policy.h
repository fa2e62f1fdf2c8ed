#pragma once

#include "quillora_domain/updates/app_version.h"

#include <optional>

namespace quillora::domain {

enum class UpdateAction { upToDate, optional, mandatory, unknown };

struct UpdateDecision {
    UpdateAction action = UpdateAction::unknown;
    // Absent exactly when the action is unknown.
    std::optional<AppVersion> latest;

    friend bool operator==(const UpdateDecision&, const UpdateDecision&) = default;
};

// Whether the installed version must, may or need not be updated, from what the version service said.
class UpdatePolicy {
public:
    UpdateDecision decide(const QString& installed, const std::optional<QString>& latest, bool fetched,
        const std::optional<QString>& minimumSupported) const;
};

inline constexpr UpdatePolicy updatePolicy {};

} // namespace quillora::domain
