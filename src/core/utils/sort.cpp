#include "core/utils/sort.h"

#include <cmath>
#include <string_view>
#include <utility>

namespace quillora::utils {

namespace {

int sign(qint64 value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Order by UTF-16 code units.
int compareUnits(QStringView a, QStringView b)
{
    const std::u16string_view left(a.utf16(), static_cast<std::size_t>(a.size()));
    const std::u16string_view right(b.utf16(), static_cast<std::size_t>(b.size()));
    return sign(left.compare(right));
}

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 128)
            return false;
    }
    return true;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The fold table: each group of lower-case accented letters and the plain letters they become. Every letter
// here lies in the Basic Multilingual Plane, so a surrogate pair never matches and stays as it is.
constexpr std::pair<std::u16string_view, std::u16string_view> foldTable[]
    = {{u"àáâãäåā", u"a"}, {u"çćč", u"c"}, {u"èéêëēę", u"e"}, {u"ìíîïī", u"i"}, {u"ñń", u"n"}, {u"òóôõöøō", u"o"},
        {u"ùúûüū", u"u"}, {u"ýÿ", u"y"}, {u"žźż", u"z"}, {u"šś", u"s"}, {u"ß", u"ss"}, {u"æ", u"ae"}, {u"œ", u"oe"}};

// The plain letters of a lower-case accented letter; empty for every other unit.
QStringView folded(char16_t unit)
{
    for (const auto& [letters, plain] : foldTable) {
        if (letters.find(unit) != std::u16string_view::npos)
            return QStringView(plain.data(), qsizetype(plain.size()));
    }
    return {};
}

// One unit of a code, folded as foldForSort folds it, without allocating for ASCII.
struct FoldedUnit {
    char16_t ascii = 0;
    QString other;

    explicit FoldedUnit(QChar unit)
    {
        if (unit.unicode() < 128)
            ascii = (unit >= u'A' && unit <= u'Z') ? char16_t(unit.unicode() + 32) : unit.unicode();
        else
            other = foldForSort(QString(unit));
    }
    QStringView view() const { return other.isNull() ? QStringView(&ascii, 1) : QStringView(other); }
};

qsizetype digitRunEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && isDigit(text[from]))
        ++from;
    return from;
}

// Two runs of digits: negative, zero (equal, the walk goes on) or positive.
int compareDigitRuns(QStringView a, QStringView b)
{
    bool aFits = false;
    bool bFits = false;
    const qlonglong aValue = a.toLongLong(&aFits);
    const qlonglong bValue = b.toLongLong(&bFits);
    if (aFits && bFits) {
        if (aValue != bValue)
            return aValue < bValue ? -1 : 1;
        return sign(a.size() - b.size());
    }
    if (a == b)
        return 0;
    if (a.size() == b.size())
        return compareUnits(a, b);
    return sign(a.size() - b.size());
}

// By the values the texts hold when either holds one (a text with a value first), then as names.
template <typename T, typename Compare>
int byValueThenText(const std::optional<T>& aValue, const std::optional<T>& bValue, Compare compareValues,
    const QString& a, const QString& b)
{
    if (aValue || bValue) {
        if (const int values = compareValues(aValue, bValue))
            return values;
    }
    return compareText(a, b);
}

} // namespace

QString foldForSort(const QString& text)
{
    QString lower = text.toLower();
    if (isAscii(lower))
        return lower;
    QString result;
    result.reserve(lower.size());
    for (const QChar unit : std::as_const(lower)) {
        const QStringView replacement = folded(unit.unicode());
        if (replacement.isEmpty())
            result.append(unit);
        else
            result.append(replacement);
    }
    return result;
}

int compareText(const QString& a, const QString& b)
{
    if (const int folded = compareUnits(foldForSort(a), foldForSort(b)))
        return folded;
    return compareUnits(a, b);
}

int compareCodes(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const qsizetype aEnd = digitRunEnd(a, i);
            const qsizetype bEnd = digitRunEnd(b, j);
            if (const int runs = compareDigitRuns(a.sliced(i, aEnd - i), b.sliced(j, bEnd - j)))
                return runs;
            i = aEnd;
            j = bEnd;
            continue;
        }
        if (const int units = compareUnits(FoldedUnit(a[i]).view(), FoldedUnit(b[j]).view()))
            return units;
        ++i;
        ++j;
    }
    return sign((a.size() - i) - (b.size() - j));
}

int compareNumbers(std::optional<double> a, std::optional<double> b)
{
    if (!a || !b)
        return a ? -1 : (b ? 1 : 0);
    // NaN, should one arrive, sorts after every number and equal to itself, keeping the order total.
    const bool aNan = std::isnan(*a);
    const bool bNan = std::isnan(*b);
    if (aNan || bNan)
        return int(aNan) - int(bNan);
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

std::optional<double> numberInText(QStringView text)
{
    QString collected;
    bool begun = false;
    bool decimalPoint = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isDigit(c)) {
            collected.append(c);
            begun = true;
            continue;
        }
        if (!begun) {
            if (c == u'-' && collected.isEmpty())
                collected.append(c);
            continue;
        }
        if (c == u'.' || c == u',') {
            if (decimalPoint)
                break;
            const qsizetype following = digitRunEnd(text, i + 1) - (i + 1);
            if (following == 1 || following == 2) {
                collected.append(u'.');
                decimalPoint = true;
            }
            continue;
        }
        if (c == u' ' || c == QChar(0x00A0))
            continue;
        break;
    }
    if (!begun)
        return std::nullopt;
    bool ok = false;
    const double value = collected.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

int compareNumericText(const QString& a, const QString& b)
{
    return byValueThenText(numberInText(a), numberInText(b), compareNumbers, a, b);
}

int compareDates(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    const bool aSet = a && a->isValid();
    const bool bSet = b && b->isValid();
    if (!aSet || !bSet)
        return aSet ? -1 : (bSet ? 1 : 0);
    return *a < *b ? -1 : (*b < *a ? 1 : 0);
}

std::optional<QDateTime> dateInText(QStringView text)
{
    QString trimmed = text.trimmed().toString();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.size() == 10) {
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        if (date.isValid())
            return QDateTime(date, QTime(0, 0));
    }
    // A blank between date and time is as good as the "T".
    if (trimmed.size() > 10 && trimmed[10] == u' ')
        trimmed[10] = u'T';
    const QDateTime dateTime = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    return dateTime.isValid() ? std::optional<QDateTime>(dateTime) : std::nullopt;
}

int compareDateText(const QString& a, const QString& b)
{
    return byValueThenText(dateInText(a), dateInText(b), compareDates, a, b);
}

} // namespace quillora::utils
