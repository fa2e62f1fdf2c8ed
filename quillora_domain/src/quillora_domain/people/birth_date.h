#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

// A date of birth as a person or a spreadsheet writes it, read into a day.
namespace quillora::domain::people {

// How a date of numbers only is read: "05/04/2012" is 5 April under dayFirst, 4 May under monthFirst.
enum class DateOrder { dayFirst, monthFirst };

// The order of a school's dates: day first for a school whose document language is French or bilingual and for
// every school in Cameroon (country "Cameroon", "Cameroun" or "CM", any case); month first for any other.
DateOrder schoolDateOrder(QStringView documentLanguage, QStringView country);

// The day a written date names, none when it names none:
// - ISO "2012-04-05", also with a time after it ("2012-04-05T00:00:00");
// - three numbers cut by "/", "." or "-" in `order`, the year last, of four digits or two (a two-digit year is
//   of this century up to `today`'s year, else of the last);
// - a day, an English or French month name and a year, in either order ("31 décembre 2011", "December 31, 2011",
//   "31 Dec 2011", "1er mars 2012"), any case, with or without accents.
// A day that does not exist ("31/02/2012") and a date after `today` give none.
std::optional<QDate> readBirthDate(QStringView text, DateOrder order, QDate today = QDate::currentDate());

} // namespace quillora::domain::people
