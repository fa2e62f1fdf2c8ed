#include "quillora_domain/grading/mark_input.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace quillora::grading {

const MarkParse MarkParse::empty {};
const MarkParse MarkParse::badFraction {std::nullopt, false, u"Bad fraction"_s};
const MarkParse MarkParse::divideByZero {std::nullopt, false, u"Divide by zero"_s};
const MarkParse MarkParse::notANumber {std::nullopt, false, u"Not a number"_s};
const MarkParse MarkParse::invalidValue {std::nullopt, false, u"Invalid value"_s};

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Whether a well-formed unsigned number beyond the range of a double is too large (rather than too small): its
// first significant digit stands left of the point once the exponent is applied.
bool overflows(QStringView number)
{
    const qsizetype e = std::max(number.indexOf(u'e'), number.indexOf(u'E'));
    const QStringView digits = e < 0 ? number : number.first(e);
    qint64 exponent = 0;
    if (e >= 0) {
        const QStringView text = number.sliced(e + 1);
        const bool negative = text.startsWith(u'-');
        for (const QChar c : text) {
            if (isDigit(c))
                exponent = std::min<qint64>(exponent * 10 + (c.unicode() - u'0'), 1'000'000'000);
        }
        exponent = negative ? -exponent : exponent;
    }
    // The power of ten of the first significant digit, plus one.
    const qsizetype point = digits.indexOf(u'.');
    const qsizetype integerDigits = point < 0 ? digits.size() : point;
    const qsizetype first = std::distance(
        digits.begin(), std::find_if(digits.begin(), digits.end(), [](QChar c) { return c >= u'1' && c <= u'9'; }));
    const qint64 order = first < integerDigits ? integerDigits - first : integerDigits - first + 1;
    return order + exponent > 0;
}

// The decimal number reader: an optional sign, then "Infinity", "NaN", or digits with at most one point (".5" and
// "5." read) and an optional exponent. Anything else is no number.
std::optional<double> readNumber(QStringView text)
{
    qsizetype at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    const QStringView body = text.sliced(at);
    if (body == u"Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (body == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();
    int digits = 0;
    qsizetype i = 0;
    while (i < body.size() && isDigit(body[i])) {
        ++i;
        ++digits;
    }
    if (i < body.size() && body[i] == u'.') {
        ++i;
        while (i < body.size() && isDigit(body[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < body.size() && (body[i] == u'e' || body[i] == u'E')) {
        ++i;
        if (i < body.size() && (body[i] == u'+' || body[i] == u'-'))
            ++i;
        const qsizetype exponentStart = i;
        while (i < body.size() && isDigit(body[i]))
            ++i;
        if (i == exponentStart)
            return std::nullopt;
    }
    if (i != body.size())
        return std::nullopt;
    const QByteArray latin = body.toLatin1();
    double value = 0;
    const auto read = std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    if (read.ec == std::errc::result_out_of_range) {
        value = overflows(body) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (read.ec != std::errc() || read.ptr != latin.constData() + latin.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// The formula reader: recursive descent over sums of products of numbers and parenthesised formulas, without
// unary signs; only the space character is skipped. It lives for one evaluation.
class FormulaReader {
public:
    explicit FormulaReader(QStringView text)
        : m_text(text)
    {
    }

    // The formula's value, or none when it cannot be read (a trailing rest, a missing ")", a missing operand).
    std::optional<double> parse()
    {
        const std::optional<double> value = addSub();
        skipSpaces();
        if (!value || m_at != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    // Parentheses nest at most this deep: a cell text is short, and the reader must not run out of stack.
    static constexpr int kDeepestNesting = 100;

    std::optional<double> addSub()
    {
        std::optional<double> value = mulDiv();
        while (value) {
            skipSpaces();
            if (m_at >= m_text.size() || (m_text[m_at] != u'+' && m_text[m_at] != u'-'))
                break;
            const bool plus = m_text[m_at++] == u'+';
            const std::optional<double> right = mulDiv();
            if (!right)
                return std::nullopt;
            value = plus ? *value + *right : *value - *right;
        }
        return value;
    }

    std::optional<double> mulDiv()
    {
        std::optional<double> value = atom();
        while (value) {
            skipSpaces();
            if (m_at >= m_text.size() || (m_text[m_at] != u'*' && m_text[m_at] != u'/'))
                break;
            const bool times = m_text[m_at++] == u'*';
            const std::optional<double> right = atom();
            if (!right)
                return std::nullopt;
            value = times ? *value * *right : *value / *right;
        }
        return value;
    }

    std::optional<double> atom()
    {
        skipSpaces();
        if (m_at < m_text.size() && m_text[m_at] == u'(') {
            if (++m_depth > kDeepestNesting)
                return std::nullopt;
            ++m_at;
            const std::optional<double> value = addSub();
            skipSpaces();
            if (!value || m_at >= m_text.size() || m_text[m_at] != u')')
                return std::nullopt;
            ++m_at;
            --m_depth;
            return value;
        }
        const qsizetype start = m_at;
        while (m_at < m_text.size() && (isDigit(m_text[m_at]) || m_text[m_at] == u'.'))
            ++m_at;
        if (m_at == start)
            return std::nullopt;
        return readNumber(m_text.sliced(start, m_at - start));
    }

    void skipSpaces()
    {
        while (m_at < m_text.size() && m_text[m_at] == u' ')
            ++m_at;
    }

    QStringView m_text;
    qsizetype m_at = 0;
    int m_depth = 0;
};

// The raw value of the text and whether it was worked out, or the error it gives.
struct RawMark {
    double value = 0;
    bool workedOut = false;
    std::optional<MarkParse> error;
};

RawMark readRaw(QStringView text, double maxScore)
{
    if (text.startsWith(u'=')) {
        const std::optional<double> value = FormulaReader(text.sliced(1)).parse();
        if (!value)
            return {.error = MarkParse::notANumber};
        return {.value = *value, .workedOut = true};
    }
    if (text.contains(u'/') && !text.startsWith(u'/')) {
        const QList<QStringView> parts = text.split(u'/');
        if (parts.size() != 2)
            return {.error = MarkParse::badFraction};
        const std::optional<double> numerator = readNumber(parts[0].trimmed());
        const std::optional<double> denominator = readNumber(parts[1].trimmed());
        if (!numerator || !denominator)
            return {.error = MarkParse::notANumber};
        if (*denominator == 0)
            return {.error = MarkParse::divideByZero};
        return {.value = *numerator / *denominator * maxScore, .workedOut = true};
    }
    const std::optional<double> value = readNumber(text);
    if (!value)
        return {.error = MarkParse::notANumber};
    return {.value = *value};
}

} // namespace

MarkParse evaluateMark(const QString& text, double maxScore)
{
    // A comma is a decimal mark as much as the point ("12,5" is 12.5), in a plain number as in a formula.
    QString pointed = text;
    pointed.replace(u',', u'.');
    const QStringView trimmed = QStringView(pointed).trimmed();
    if (trimmed.isEmpty())
        return MarkParse::empty;
    const RawMark raw = readRaw(trimmed, maxScore);
    if (raw.error)
        return *raw.error;
    if (!std::isfinite(raw.value))
        return MarkParse::invalidValue;
    double value = raw.value;
    bool adjusted = raw.workedOut;
    if (value < 0) {
        value = 0;
        adjusted = true;
    }
    if (value > maxScore) {
        value = maxScore;
        adjusted = true;
    }
    // Two decimals, worked out on the binary value as the cell always has been: 1.005 x 100 is just below 100.5,
    // so 1.005 gives 1.
    const double rounded = std::round(value * 100) / 100;
    if (!adjusted && rounded != raw.value)
        adjusted = true;
    return {rounded, adjusted, std::nullopt};
}

} // namespace quillora::grading
