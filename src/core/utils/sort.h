#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <utility>

// One order for every list of the application. Comparators return a negative number, zero or a positive
// number; letter case and accents do not separate names, codes sort in natural order (Form 2 before
// Form 10) and missing values go last.
namespace quillora::utils {

// The text in lower case with accented Latin letters replaced by their plain letters (ß → ss, æ → ae,
// œ → oe). Plain ASCII text is only lower-cased.
QString foldForSort(const QString& text);

// Names: by the folded texts, then by the texts themselves so that Ecole and école keep a fixed order.
int compareText(const QString& a, const QString& b);

// Natural order of codes: runs of digits compare by value (CL2 < CL10, then CL7 < CL07), other
// characters one by one without regard to case or accents.
int compareCodes(QStringView a, QStringView b);

// Numeric order, none last.
int compareNumbers(std::optional<double> a, std::optional<double> b);

// The first number written in a text: "Form 3" holds 3, "1 250,50 F" 1250.5, "12.345" 12345,
// "1.234,5" 1234.5, "Class A-5" -5; none when the text has no digit. A "." or "," followed by one or two
// digits is the decimal point, by none or three or more a thousands separator; spaces group digits.
std::optional<double> numberInText(QStringView text);

// By the first number of each text (a text with a number before one without), then compareText.
int compareNumericText(const QString& a, const QString& b);

// Chronological order, none (or an invalid date-time) last.
int compareDates(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b);

// The ISO-8601 date ("2024-01-05", local midnight) or date-time the trimmed text holds, or none.
std::optional<QDateTime> dateInText(QStringView text);

// By the date each text holds (a text with a date before one without), then compareText.
int compareDateText(const QString& a, const QString& b);

namespace detail {
template <typename Compare, typename Key> auto keyed(Compare compare, Key key)
{
    return [compare, key = std::move(key)](
               const auto& a, const auto& b) { return compare(std::invoke(key, a), std::invoke(key, b)); };
}
} // namespace detail

// Comparators of items by a key: `key` is anything std::invoke takes (a lambda, a member pointer).
template <typename Key> auto byText(Key key)
{
    return detail::keyed(&compareText, std::move(key));
}

template <typename Key> auto byCode(Key key)
{
    return detail::keyed(&compareCodes, std::move(key));
}

template <typename Key> auto byNumber(Key key)
{
    return detail::keyed(&compareNumbers, std::move(key));
}

template <typename Key> auto byDate(Key key)
{
    return detail::keyed(&compareDates, std::move(key));
}

template <typename Key> auto byDateText(Key key)
{
    return detail::keyed(&compareDateText, std::move(key));
}

// A comparator as the "less than" that std::sort and std::ranges::sort take.
template <typename Comparator> auto lessBy(Comparator comparator)
{
    return [comparator = std::move(comparator)](const auto& a, const auto& b) { return comparator(a, b) < 0; };
}

} // namespace quillora::utils
