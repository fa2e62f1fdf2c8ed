/*
 * Turns minor units into display text and typed text back into minor units. The writers share
 * grouped() for the digit groups; the rounded forms go through roundedUnits(), while the exact
 * ones split units and cents with integer arithmetic. Parsing first finds the decimal mark, then
 * the group separator, and only then checks and converts the digits.
 */
#include "features/finance/domain/amount_text.h"

#include "l10n/app_localizations.h"

#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::finance {

namespace {

// Halves round away from zero: 123450 gives 1235 and -50 gives -1. Dividing by 100.0 matters,
// since an integer division would drop the cents before the rounding.
qint64 roundedUnits(qint64 minor)
{
    return qint64(std::llround(double(minor) / 100.0));
}

// Separators go in from the right so that earlier positions stay valid: 1234567 is cut at 4, then
// at 1, giving 1,234,567. The sign is added last so that it never counts as a digit.
QString grouped(qint64 units, QChar separator)
{
    QString digits = QString::number(units < 0 ? -units : units);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, separator);
    return units < 0 ? u'-' + digits : digits;
}

// Only ASCII digits pass, and empty text fails, which is why ".5" is refused for its missing whole
// part.
bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Whole units written with `separator` between groups of three digits (or with none).
std::optional<QString> wholeDigits(const QString& text, QChar separator)
{
    if (separator.isNull() || !text.contains(separator))
        return allDigits(text) ? std::optional(text) : std::nullopt;
    // The first group may have one to three digits, the others exactly three: "1,234,567" passes,
    // "12,34" and "1,,234" do not.
    const QStringList groups = text.split(separator);
    if (groups.first().size() > 3 || !allDigits(groups.first()))
        return std::nullopt;
    for (qsizetype i = 1; i < groups.size(); ++i) {
        if (groups[i].size() != 3 || !allDigits(groups[i]))
            return std::nullopt;
    }
    return groups.join(QString());
}

} // namespace

QString wholeAmountText(qint64 minor)
{
    return QString::number(roundedUnits(minor));
}

QString groupedAmountText(qint64 minor)
{
    return groupedAmountText(minor, false);
}

QString groupedAmountText(qint64 minor, bool french)
{
    return grouped(roundedUnits(minor), french ? QChar(0x202F) : QChar(u','));
}

QString exactAmountText(qint64 minor, const l10n::AppLocalizations& texts)
{
    return exactAmountText(minor, texts.localeName() == u"fr");
}

QString exactAmountText(qint64 minor, bool french)
{
    const qint64 units = minor / 100;
    const qint64 cents = (minor < 0 ? -minor : minor) % 100;
    QString text = grouped(units, french ? QChar(0x202F) : QChar(u','));
    // Integer division turns -50 into 0 units, which has no sign, so the minus is put back here;
    // from -100 down grouped() writes it.
    if (minor < 0 && units == 0)
        text.prepend(u'-');
    if (cents != 0)
        text += (french ? u',' : u'.') + u"%1"_s.arg(cents, 2, 10, QChar(u'0'));
    return text;
}

QString plainAmountText(qint64 minor)
{
    return u"%1.%2"_s.arg(minor / 100).arg((minor < 0 ? -minor : minor) % 100, 2, 10, QChar(u'0'));
}

std::optional<qint64> parseAmountText(const QString& typed)
{
    QString text;
    QChar blanks;
    // Every kind of blank becomes a plain space, and a non-null `blanks` records that one was seen
    // inside the trimmed text.
    for (const QChar c : typed.trimmed()) {
        if (c.isSpace() || c == QChar(0x202F) || c == QChar(0x00A0)) {
            blanks = u' ';
            text += u' ';
        } else {
            text += c;
        }
    }
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype lastDot = text.lastIndexOf(u'.');
    const qsizetype lastComma = text.lastIndexOf(u',');
    // The decimal mark: the later of the two marks when both are there; a lone mark followed by one or two
    // digits; nothing when a lone mark separates groups of three.
    qsizetype mark = -1;
    if (lastDot >= 0 && lastComma >= 0) {
        mark = std::max(lastDot, lastComma);
    } else if (const qsizetype only = std::max(lastDot, lastComma); only >= 0) {
        // "1,234" has three digits after its only comma, so it is read as 1234 whole units; "1,23"
        // has two, so the comma is decimal. A mark that occurs more than once can only be
        // grouping.
        const bool once = text.count(text[only]) == 1;
        if (once && text.size() - only - 1 != 3)
            mark = only;
        else if (once && text[only] == u'.')
            mark = only; // "1.234" is a decimal with too many digits, never a grouping
    }
    QString whole = mark >= 0 ? text.left(mark) : text;
    const QString decimals = mark >= 0 ? text.mid(mark + 1) : QString();
    if (mark >= 0 && (decimals.isEmpty() || decimals.size() > 2 || !allDigits(decimals)))
        return std::nullopt;
    QChar separator = blanks;
    if (mark >= 0 && lastDot >= 0 && lastComma >= 0)
        separator = text[mark] == u'.' ? QChar(u',') : QChar(u'.');
    else if (mark < 0 && (lastDot >= 0 || lastComma >= 0))
        separator = lastDot >= 0 ? QChar(u'.') : QChar(u',');
    // Blanks and a mark cannot both separate groups: "1 234.567,89" is refused, while "1 234,56"
    // groups by the blank alone.
    if (!blanks.isNull() && separator != blanks) {
        if (whole.contains(separator))
            return std::nullopt;
        separator = blanks;
    }
    const std::optional<QString> digits = wholeDigits(whole, separator);
    // Thirteen digits, leading zeros included, keep the result below 10^15, far inside qint64 and
    // still exact when roundedUnits() converts it to double.
    if (!digits || digits->size() > 13)
        return std::nullopt;
    // A single decimal digit means tenths: "1,5" gives 100 + 50 = 150. Empty decimals convert to
    // 0, so "12" gives 1200.
    const qint64 minor
        = digits->toLongLong() * 100 + (decimals.size() == 1 ? decimals.toLongLong() * 10 : decimals.toLongLong());
    if (minor <= 0)
        return std::nullopt;
    return minor;
}

} // namespace quillora::finance
