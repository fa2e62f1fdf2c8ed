#pragma once

#include "data/spreadsheet/xlsx_reader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace quillora::spreadsheet {

// The table of a file chosen for an import: a name ending in ".csv" (any case) is read as CSV, any other as an
// xlsx workbook (which throws SpreadsheetError when the bytes are not one).
Table readImportFile(const QString& fileName, const QByteArray& bytes, const XlsxLimits& limits = {});

// The index of the header row: the first of the table's leading rows (up to ten) for which `isHeader` holds, -1
// when none does or when no row follows it.
qsizetype headerRowIndex(const Table& table, const std::function<bool(const QStringList&)>& isHeader);

// The rows after the header, without those whose cells are all blank.
Table dataRows(const Table& table);

// The cell at `index`, trimmed; empty for -1 or a row too short.
QString cellValue(const QStringList& row, int index);

// The header keys a label written on the page stands for: its own key and, for a label with accents, the key of
// the label written without them ("Prénom" gives "prnom" and "prenom").
QStringList labelKeys(const QString& label);
// The keys followed by those of the label that are not among them.
QStringList withLabelKeys(QStringList keys, const QString& label);

} // namespace quillora::spreadsheet
