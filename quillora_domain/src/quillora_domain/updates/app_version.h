#pragma once

#include <QString>

#include <compare>
#include <optional>

namespace quillora::domain {

// A release number: major.minor.patch with an optional "+build".
struct AppVersion {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;
    qint64 build = 0;

    // "2.9.0+21", "V2.10", "3" read; "1.2.3.4", "1.2.3-beta", "1..2", "1.2.3+" and "" do not.
    static std::optional<AppVersion> tryParse(const std::optional<QString>& text);

    int compareTo(const AppVersion& other) const;
    bool isOlderThan(const AppVersion& other) const { return compareTo(other) < 0; }
    QString toString() const;

    friend auto operator<=>(const AppVersion&, const AppVersion&) = default;
};

size_t qHash(const AppVersion& version, size_t seed = 0);

} // namespace quillora::domain
