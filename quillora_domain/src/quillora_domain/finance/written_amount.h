#pragma once

#include <QStringView>

#include <optional>

namespace quillora::finance {

// An amount as a person or a spreadsheet writes it: "120000", "120 000" (spaces, no-break spaces or thin spaces
// between groups of three), "95000,50" or "95000.50", "95 000,50", "120,000.00" and "120.000,50". A lone ","
// or "." followed by one or two digits is the decimal mark; followed by three digits, a group separator. None
// for an empty text, a negative amount or anything else.
std::optional<double> readWrittenAmount(QStringView text);

} // namespace quillora::finance
