/*
 * Reads a birth date typed in one of several forms and accepts it only when it is a real day no
 * later than `today`. readBirthDate() normalises the text, then tries the year-first, all-number,
 * day-then-month-name and month-name-then-day patterns in turn; the first pattern that matches
 * decides the outcome, even when its date is refused. The order of day and month matters for the
 * all-number form alone, and schoolDateOrder() supplies a suitable one.
 */
#include "quillora_domain/people/birth_date.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace quillora::domain::people {

namespace {

// The text lower-cased, without accents.
QString plain(QStringView text)
{
    // Form D splits an accented letter into its base and a combining mark, and dropping the marks
    // turns "Février" into "fevrier", the spelling the month table and the patterns expect.
    QString out;
    for (const QChar c : text.toString().toLower().normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out;
}

// The month a name or its short form names (English or French, without accents), 0 for none.
int monthOf(const QString& name)
{
    static const QHash<QString, int> months = [] {
        const QStringList english {u"january"_s, u"february"_s, u"march"_s, u"april"_s, u"may"_s, u"june"_s, u"july"_s,
            u"august"_s, u"september"_s, u"october"_s, u"november"_s, u"december"_s};
        const QStringList french {u"janvier"_s, u"fevrier"_s, u"mars"_s, u"avril"_s, u"mai"_s, u"juin"_s, u"juillet"_s,
            u"aout"_s, u"septembre"_s, u"octobre"_s, u"novembre"_s, u"decembre"_s};
        QHash<QString, int> byName;
        for (int i = 0; i < 12; ++i) {
            for (const QString& full : {english.at(i), french.at(i)}) {
                // A later insert replaces an earlier one, so "jui", shared by juin and juillet,
                // ends as 7; four letters tell the two apart.
                byName.insert(full, i + 1);
                byName.insert(full.left(3), i + 1);
                byName.insert(full.left(4), i + 1);
            }
        }
        byName.insert(u"sept"_s, 9);
        byName.insert(u"juil"_s, 7);
        return byName;
    }();
    QString key = name;
    if (key.endsWith(u'.'))
        key.chop(1);
    return months.value(key, 0);
}

// `digits` is the length as typed, since "05" and "5" are the same number. With today in 2025,
// "25" gives 2025 and "26" gives 1926. Only years are compared, so a day later in the current year
// is left for dayIfPast() to refuse.
int fullYear(int year, int digits, QDate today)
{
    if (digits != 2)
        return year;
    const int century = today.year() / 100 * 100;
    return century + year <= today.year() ? century + year : century - 100 + year;
}

std::optional<QDate> dayIfPast(int year, int month, int day, QDate today)
{
    // QDate is invalid for days such as 31 February; today itself is accepted.
    const QDate date(year, month, day);
    if (!date.isValid() || date > today)
        return std::nullopt;
    return date;
}

} // namespace

DateOrder schoolDateOrder(QStringView documentLanguage, QStringView country)
{
    const QString language = documentLanguage.trimmed().toString().toLower();
    const QString place = plain(country.trimmed());
    // The language is tested first, so French or bilingual documents put the day first in any
    // country. The prefix test also takes forms such as "fr-CA".
    if (language.startsWith(u"fr"_s) || language == u"bilingual"_s)
        return DateOrder::dayFirst;
    if (place == u"cameroon"_s || place == u"cameroun"_s || place == u"cm"_s)
        return DateOrder::dayFirst;
    return DateOrder::monthFirst;
}

std::optional<QDate> readBirthDate(QStringView text, DateOrder order, QDate today)
{
    const QString written = plain(text.trimmed());
    // A time after the date is ignored; its "T" is matched in lower case because the text has
    // already been lowered.
    static const QRegularExpression iso(u"^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[t ].*)?$"_s);
    if (const QRegularExpressionMatch m = iso.match(written); m.hasMatch())
        return dayIfPast(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), today);
    // The \2 demands the same separator twice, so "03/04-2012" is not read.
    static const QRegularExpression numbers(u"^(\\d{1,2})\\s*([/.\\-])\\s*(\\d{1,2})\\s*\\2\\s*(\\d{4}|\\d{2})$"_s);
    if (const QRegularExpressionMatch m = numbers.match(written); m.hasMatch()) {
        const int first = m.captured(1).toInt();
        const int second = m.captured(3).toInt();
        const int year = fullYear(m.captured(4).toInt(), int(m.captured(4).size()), today);
        // "03/04/2012" is 3 April with the day first and 4 March otherwise. The two are not
        // swapped to rescue a date: "25/12/2010" read month first gives none.
        return order == DateOrder::dayFirst ? dayIfPast(year, second, first, today)
                                            : dayIfPast(year, first, second, today);
    }
    static const QRegularExpression dayName(u"^(\\d{1,2})(?:er|st|nd|rd|th)?\\s+([a-z]+\\.?)\\s+(\\d{4})$"_s);
    if (const QRegularExpressionMatch m = dayName.match(written); m.hasMatch()) {
        if (const int month = monthOf(m.captured(2)))
            return dayIfPast(m.captured(3).toInt(), month, m.captured(1).toInt(), today);
        return std::nullopt;
    }
    // The comma is optional, but a space must precede the year: "march 3, 2012" and "march 3rd
    // 2012" both read.
    static const QRegularExpression nameDay(u"^([a-z]+\\.?)\\s+(\\d{1,2})(?:st|nd|rd|th)?,?\\s+(\\d{4})$"_s);
    if (const QRegularExpressionMatch m = nameDay.match(written); m.hasMatch()) {
        if (const int month = monthOf(m.captured(1)))
            return dayIfPast(m.captured(3).toInt(), month, m.captured(2).toInt(), today);
    }
    return std::nullopt;
}

} // namespace quillora::domain::people
