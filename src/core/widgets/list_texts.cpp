/*
 * Turns counts and record codes into short display strings. compactValue picks a unit by magnitude
 * and formats the scaled number with the locale's own signs and separators; shortCode cuts a code
 * after its last hyphen.
 */
#include "core/widgets/list_texts.h"

#include <QLocale>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::widgets {

QString compactValue(qint64 value, const QString& localeName)
{
    const bool french = localeName.startsWith(u"fr"_s);
    const QLocale locale(french ? QLocale::French : QLocale::English, french ? QLocale::France : QLocale::UnitedStates);
    if (value > -10000 && value < 10000)
        return locale.toString(value);
    struct Unit {
        double size;
        QString english;
        QString french;
    };
    // Ordered from largest to smallest: the search below stops at the first match, and --chosen
    // moves to the next larger unit.
    static const std::array<Unit, 4> units {{
        {1e12, u"T"_s, u" Bn"_s},
        {1e9, u"B"_s, u" Md"_s},
        {1e6, u"M"_s, u" M"_s},
        {1e3, u"K"_s, u" k"_s},
    }};
    const double magnitude = std::abs(double(value));
    // The largest unit the value reaches, or the next one up when rounding would write 1000 of it.
    size_t chosen = units.size() - 1;
    for (size_t i = 0; i < units.size(); ++i) {
        if (magnitude >= units[i].size) {
            chosen = i;
            break;
        }
    }
    double scaled = magnitude / units[chosen].size;
    // 999600 gives 999.6 K, which would be written 1000K; in the next unit it is 0.9996 and ends
    // as 1M.
    if (std::round(scaled) >= 1000 && chosen > 0)
        scaled = magnitude / units[--chosen].size;
    const Unit& unit = units[chosen];
    // Three significant digits at most: 12K, 123K, 1.2M.
    const int decimals = scaled < 9.95 ? 1 : 0;
    QString number = locale.toString(scaled, 'f', decimals);
    if (decimals > 0) {
        const QString zero = locale.decimalPoint() + locale.zeroDigit();
        if (number.endsWith(zero))
            number.chop(zero.size());
    }
    return (value < 0 ? locale.negativeSign() : QString()) + number + (french ? unit.french : unit.english);
}

QString shortCode(const std::optional<QString>& code)
{
    const QString trimmed = code.value_or(QString()).trimmed();
    const qsizetype dash = trimmed.lastIndexOf(u'-');
    // A hyphen at the end leaves no last part, so "ABC-" is returned whole rather than as an empty
    // text.
    if (dash < 0 || dash == trimmed.size() - 1)
        return trimmed;
    return trimmed.mid(dash + 1);
}

} // namespace quillora::widgets
