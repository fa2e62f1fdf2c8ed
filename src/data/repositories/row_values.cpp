/*
 * Reads typed values out of database rows and settles what counts as missing. The required readers
 * report problems through fail(), whose exception names the column. The date readers start from
 * requiredText(), so a NULL is refused before any parsing. The optional readers give none for
 * NULL, but a timestamp that is present and unreadable still throws.
 */
#include "data/repositories/row_values.h"

#include "data/local/row.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::repositories {
namespace {

[[noreturn]] void fail(QStringView column, const QString& problem)
{
    throw std::invalid_argument(u"Column %1 %2"_s.arg(column, problem).toStdString());
}

} // namespace

QString requiredText(const local::Row& row, QStringView column)
{
    const QVariant value = row[column];
    if (value.isNull())
        fail(column, u"is NULL"_s);
    return value.toString();
}

std::optional<QString> optionalText(const local::Row& row, QStringView column)
{
    const QVariant value = row[column];
    return value.isNull() ? std::nullopt : std::optional(value.toString());
}

QDate requiredDate(const local::Row& row, QStringView column)
{
    const QString text = requiredText(row, column);
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // QDate::fromString does not throw; it answers an invalid date, for example for "2024-02-30"
    // or an empty text.
    if (!date.isValid())
        fail(column, u"holds no date: %1"_s.arg(text));
    return date;
}

QDateTime requiredDateTime(const local::Row& row, QStringView column)
{
    const QString text = requiredText(row, column);
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        fail(column, u"holds no time: %1"_s.arg(text));
    return time;
}

std::optional<QDateTime> optionalDateTime(const local::Row& row, QStringView column)
{
    // Only NULL gives none: an empty text goes on to the parser and throws.
    if (row[column].isNull())
        return std::nullopt;
    return requiredDateTime(row, column);
}

std::optional<int> optionalInteger(const local::Row& row, QStringView column)
{
    const QVariant value = row[column];
    // The cast drops the fraction toward zero, so 3.7 gives 3 and -3.7 gives -3.
    return value.isNull() ? std::nullopt : std::optional(int(value.toDouble()));
}

std::optional<QString> optionalText(const QVariant& value)
{
    return value.isNull() ? std::nullopt : std::optional(value.toString());
}

std::optional<QString> presentText(const QVariant& value)
{
    const std::optional<QString> text = optionalText(value);
    // Trimming serves the test alone: " a " comes back with its spaces, while "  " gives none.
    return text && !text->trimmed().isEmpty() ? text : std::nullopt;
}

QVariant textOrNull(const std::optional<QString>& text)
{
    // A default-made QVariant is null, which keeps no text apart from an empty one.
    return text ? QVariant(*text) : QVariant();
}

} // namespace quillora::repositories
