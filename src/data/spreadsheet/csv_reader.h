#pragma once

#include "data/spreadsheet/xlsx_reader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quillora::spreadsheet {

// A CSV file's bytes as text: UTF-8 when they are valid UTF-8 (a byte-order mark dropped), else Windows-1252 (the
// encoding of a CSV saved by a spreadsheet on Windows).
QString decodeCsv(const QByteArray& bytes);

// The lines of a CSV text as rows of fields. CR LF and LF end lines (a lone CR does not); blank lines are
// dropped; a double quote toggles quoting and two inside quotes stand for one; fields are not trimmed and a quote
// cannot span lines. Fields are separated by commas or by semicolons, whichever cuts most of the first twenty lines
// into the same number of fields (a title row and commas inside quotes or in decimals do not count against it).
Table parseCsv(const QString& text);

// A header cell as a key: lower-cased, everything outside a to z removed ("E-mail" gives "email").
QString headerKey(const QString& header);
// The leftmost header whose key is one of `aliases`; -1 when none.
int columnIndex(const QStringList& header, const QStringList& aliases);

} // namespace quillora::spreadsheet
