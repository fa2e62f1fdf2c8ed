#pragma once

#include <QString>

#include <optional>

// Short texts of the list screens.
namespace quillora::widgets {

// A count as display text in the locale ("en", "fr"): written out with grouping up to 9999 either way,
// abbreviated beyond (12K, 1.2M; 12 k, 1,2 M in French).
QString compactValue(qint64 value, const QString& localeName);

// The last hyphen-separated part of a record code ("ABC-2024-0012" gives "0012"); the trimmed code when it
// has no hyphen or ends with one; empty for none.
QString shortCode(const std::optional<QString>& code);

} // namespace quillora::widgets
