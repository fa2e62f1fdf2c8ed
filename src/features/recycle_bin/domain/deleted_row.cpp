/*
 * Turns one JSON row of the answer into a DeletedRow and finds a text to name it by. fromJson
 * checks each column through small helpers that throw MalformedDeletedRow with the column's name,
 * so a row is either read completely or not at all. label works later on the kept columns and
 * never throws for a missing one.
 */
#include "features/recycle_bin/domain/deleted_row.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::recycle_bin {

namespace {

[[noreturn]] void malformed(const char* column)
{
    throw MalformedDeletedRow(std::string("deleted_record: unexpected value of ") + column);
}

QString textOf(const QJsonObject& json, const char* column)
{
    const QJsonValue value = json.value(QLatin1String(column));
    if (!value.isString())
        malformed(column);
    return value.toString();
}

// An ISO-8601 time: the instant to the microsecond and as a date-time (UTC when an offset or "Z" is given).
std::pair<QDateTime, qint64> parseTimestamp(const QString& text)
{
    // Splits off the fraction so that all its digits up to the sixth count; a time without one
    // passes unchanged and has 0 microseconds.
    static const QRegularExpression fraction(u"^([^.]*T[0-9:]+)\\.([0-9]+)(.*)$"_s);
    QString whole = text.trimmed();
    qint64 micros = 0;
    if (const auto match = fraction.match(whole); match.hasMatch()) {
        // Padded with zeros and cut to six digits: "25" becomes 250000 and "1234567" becomes
        // 123456, without rounding.
        const QString digits = (match.captured(2) + u"000000"_s).left(6);
        micros = digits.toLongLong();
        whole = match.captured(1) + match.captured(3);
    }
    QDateTime at = QDateTime::fromString(whole, Qt::ISODate);
    if (!at.isValid())
        malformed("deleted_at");
    // A text without an offset is read as local time and stays so.
    if (at.timeSpec() != Qt::LocalTime)
        at = at.toUTC();
    const qint64 seconds = at.toSecsSinceEpoch();
    // QDateTime holds milliseconds only: of 123456 microseconds it gets 123 milliseconds, while
    // the number beside it keeps them all.
    at = at.addMSecs(micros / 1000);
    return {at, seconds * 1000000 + micros};
}

std::optional<QString> nonBlankText(const QJsonObject& data, const char* column)
{
    const QJsonValue value = data.value(QLatin1String(column));
    if (!value.isString())
        return std::nullopt;
    const QString trimmed = value.toString().trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

DeletedRow DeletedRow::fromJson(const QJsonObject& json)
{
    DeletedRow row;
    row.id = textOf(json, "id");
    const QJsonValue batch = json.value(QLatin1String("batch_id"));
    if (!batch.isDouble())
        malformed("batch_id");
    row.batchId = qint64(std::trunc(batch.toDouble()));
    row.tableName = textOf(json, "table_name");
    const QJsonValue data = json.value(QLatin1String("row_data"));
    // Null or a missing column leaves the data empty; only a value of another type is an error.
    if (data.isObject())
        row.rowData = data.toObject();
    else if (!data.isNull() && !data.isUndefined())
        malformed("row_data");
    const auto [at, micros] = parseTimestamp(textOf(json, "deleted_at"));
    row.deletedAt = at;
    row.deletedAtMicros = micros;
    const QJsonValue by = json.value(QLatin1String("deleted_by"));
    if (by.isString())
        row.deletedBy = by.toString();
    else if (!by.isNull() && !by.isUndefined())
        malformed("deleted_by");
    return row;
}

std::optional<QString> DeletedRow::label() const
{
    // The order is the preference: a blank name is passed over and title comes next.
    for (const char* column : {"name", "title", "full_name"}) {
        if (auto text = nonBlankText(rowData, column))
            return text;
    }
    QStringList parts;
    for (const char* column : {"first_name", "last_name"}) {
        if (auto text = nonBlankText(rowData, column))
            parts.append(*text);
    }
    if (parts.isEmpty())
        return std::nullopt;
    // With a single part, the join adds no blank.
    return parts.join(u' ');
}

} // namespace quillora::recycle_bin
