#pragma once

#include <QString>

#include <optional>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::finance {

// How the fee screens write and read amounts (minor units: hundredths of the school's currency).

// Whole units to the nearest unit, no grouping: 123456 is "1235", 12500000 is "125000" (the lists and banners).
QString wholeAmountText(qint64 minor);
// Whole units to the nearest unit with "," between groups of three digits: 123456700 is "1,234,567".
QString groupedAmountText(qint64 minor);
// The same in French with a narrow no-break space between groups ("1 234 567"); English as above.
QString groupedAmountText(qint64 minor, bool french);
// The exact amount as a person types it: "," between groups of three digits and, when there are cents, "." and
// two digits ("1,234.56", "125,000"); in French a blank between groups and "," before the cents ("1 234,56").
QString exactAmountText(qint64 minor, bool french);
// The same in the catalogue's language (the bilingual one writes English amounts).
QString exactAmountText(qint64 minor, const l10n::AppLocalizations& texts);
// The exact amount in the plain form services take: whole units, "." and two digits ("1234.56").
QString plainAmountText(qint64 minor);
// An amount a person typed, in minor units: digits, at most one decimal mark ("." or ",") with one or two digits
// after it, and groups of three digits apart by blanks or by the other mark ("1,234.56", "1 234,56", "1.234,56",
// "1,5" is 1.50). None for anything else, for more than two decimals and for 0 or less.
std::optional<qint64> parseAmountText(const QString& typed);

} // namespace quillora::finance
