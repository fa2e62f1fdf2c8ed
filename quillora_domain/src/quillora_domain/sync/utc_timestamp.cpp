/*
 * Converts between ISO-8601 text and a single count of microseconds since the epoch. Parsing lets
 * QDateTime work out the whole seconds and adds the fraction as an integer, so no digits are lost
 * to its millisecond precision. Both text forms come from one formatter and differ only in the
 * separator.
 */
#include "quillora_domain/sync/utc_timestamp.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace quillora::domain {

std::optional<UtcTimestamp> UtcTimestamp::parse(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?\s*$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    // Missing seconds count as 0. QTime rejects hour 24 and second 60, so such text yields none.
    const QTime time(number(4), number(5), match.captured(6).isEmpty() ? 0 : number(6));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    const QString fraction = match.captured(7);
    // Digits past the sixth are cut, not rounded: "5" becomes 500000 and "1234567" becomes 123456.
    const qint64 micros = fraction.isEmpty() ? 0 : fraction.left(6).leftJustified(6, u'0').toLongLong();
    qint64 offsetSeconds = 0;
    const QString offset = match.captured(8);
    if (!offset.isEmpty() && offset.compare(u"z", Qt::CaseInsensitive) != 0) {
        // "+01:30" and "+0130" both leave "0130"; "+01" leaves two digits and so 0 minutes.
        const QString digits = QString(offset.mid(1)).remove(u':');
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        offsetSeconds = (hours * 3600 + minutes * 60) * (offset.startsWith(u'-') ? -1 : 1);
    }
    // The offset is subtracted: 10:00+01:00 is 09:00 UTC.
    const qint64 seconds = QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch() - offsetSeconds;
    return UtcTimestamp(seconds * 1'000'000 + micros);
}

QString UtcTimestamp::format(QChar separator) const
{
    // Rounds down before 1970 too, so the fraction is never negative: -1 gives second -1 and
    // 999999 microseconds.
    const qint64 seconds = m_micros >= 0 ? m_micros / 1'000'000 : (m_micros - 999'999) / 1'000'000;
    const qint64 micros = m_micros - seconds * 1'000'000;
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    QString result = moment.toString(QStringLiteral("yyyy-MM-dd")) + separator
        + moment.toString(QStringLiteral("HH:mm:ss")) + u'.' + QString::number(micros / 1000).rightJustified(3, u'0');
    if (micros % 1000 != 0)
        result += QString::number(micros % 1000).rightJustified(3, u'0');
    return result + u'Z';
}

QString UtcTimestamp::toIsoString() const
{
    return format(u'T');
}

QString UtcTimestamp::toDisplayString() const
{
    return format(u' ');
}

} // namespace quillora::domain
