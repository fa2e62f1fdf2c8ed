#pragma once

#include <QDateTime>
#include <QVariant>

#include <optional>

namespace quillora::messaging {

// A stored messaging time as a local date-time: ISO 8601 with "Z", with an offset ("+00:00", as the server writes
// them), with a space between date and time, with fractional seconds, or with no zone at all (read as UTC).
// Nothing for a value that is not a non-empty text or does not parse.
std::optional<QDateTime> messagingTime(const QVariant& value);

} // namespace quillora::messaging
