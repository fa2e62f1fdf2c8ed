#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace quillora::local {
class Row;
}

namespace quillora::repositories {

// Column readers that fail as a whole read should: a required value that is NULL, or a date that does not parse,
// throws std::invalid_argument naming the column.
QString requiredText(const local::Row& row, QStringView column);
std::optional<QString> optionalText(const local::Row& row, QStringView column);
// A "YYYY-MM-DD" text.
QDate requiredDate(const local::Row& row, QStringView column);
// An ISO-8601 timestamp.
QDateTime requiredDateTime(const local::Row& row, QStringView column);
std::optional<QDateTime> optionalDateTime(const local::Row& row, QStringView column);
// A number truncated to an integer; none when NULL.
std::optional<int> optionalInteger(const local::Row& row, QStringView column);

// A value read from a column as text: none when NULL.
std::optional<QString> optionalText(const QVariant& value);
// The same, and none for a text that is blank.
std::optional<QString> presentText(const QVariant& value);
// A text to bind to a statement: NULL for none.
QVariant textOrNull(const std::optional<QString>& text);

} // namespace quillora::repositories
