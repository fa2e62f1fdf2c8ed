#pragma once

#include <QString>

#include <optional>

namespace quillora::students {

// A guardian linked to a pupil.
struct GuardianConnection {
    QString fullName; // "" when NULL
    std::optional<QString> email; // the address the guardian signs in with
    std::optional<QString> parentCode;

    friend bool operator==(const GuardianConnection&, const GuardianConnection&) = default;
};

} // namespace quillora::students
