/*
 * Converts between stored or entered amounts and minor units. parse accepts any variant and sends
 * reals to fromNumber, which bounds them and calls parse again with plain decimal text, so the two
 * do not loop. toStorage writes the text form with integer arithmetic alone.
 */
#include "quillora_domain/finance/money.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace quillora::finance {

namespace {

// The 'f' format writes no exponent; the filter in parse would drop its "e" and keep its digits as
// part of the amount.
QString textOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    return value.toString();
}

} // namespace

qint64 Money::parse(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong() * 100;
    case QMetaType::Double:
    case QMetaType::Float:
        return fromNumber(value.toDouble());
    default:
        break;
    }
    const QString text = textOf(value).trimmed();
    if (text.isEmpty())
        return 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    static const QRegularExpression other(QStringLiteral("[^0-9.]"));
    const QString kept = QString(text).remove(other);
    if (kept.isEmpty())
        return 0;
    // "-1,234.5" is kept as "1234.5", split into 1234 and "5", and gives -123450.
    const QStringList parts = kept.split(QLatin1Char('.'));
    bool fits = false;
    // An empty whole part, as in ".5", or one too long for qint64 counts as 0.
    qint64 whole = parts.front().toLongLong(&fits);
    if (!fits)
        whole = 0;
    qint64 fraction = 0;
    // Pads or cuts to two digits: "5" becomes 50, "999" becomes 99.
    if (parts.size() >= 2)
        fraction = parts.at(1).leftJustified(2, QLatin1Char('0'), true).toLongLong();
    const qint64 minor = whole * 100 + fraction;
    return negative ? -minor : minor;
}

qint64 Money::fromNumber(double amount)
{
    // NaN has to go first: it compares false with both bounds and would pass them. Infinities are
    // caught by the bounds.
    if (std::isnan(amount))
        return 0;
    constexpr double largest = double(kLargestMinor) / 100;
    if (amount >= largest || amount <= -largest)
        return amount < 0 ? -kLargestMinor : kLargestMinor;
    return parse(textOf(QVariant(amount)));
}

// The sign is written separately because -5 / 100 is 0 and would lose it: -5 gives "-0.05".
QString Money::toStorage(qint64 minor)
{
    const qint64 magnitude = minor < 0 ? -minor : minor;
    return (minor < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

} // namespace quillora::finance
