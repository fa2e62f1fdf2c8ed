/*
 * Picks the reader for an import file by its name and gives the stateless helpers that find the
 * header row, the data rows, the cells and the keys of a label.
 */
#include "data/spreadsheet/import_table.h"

#include "data/spreadsheet/csv_reader.h"

namespace quillora::spreadsheet {

Table readImportFile(const QString& fileName, const QByteArray& bytes, const XlsxLimits& limits)
{
    if (fileName.toLower().endsWith(QStringLiteral(".csv")))
        return parseCsv(decodeCsv(bytes));
    return readXlsx(bytes, limits);
}

qsizetype headerRowIndex(const Table& table, const std::function<bool(const QStringList&)>& isHeader)
{
    // An empty table makes the bound -1, so the loop does not run. Three rows test only indexes 0
    // and 1.
    for (qsizetype i = 0; i < std::min<qsizetype>(table.size() - 1, 10); ++i) {
        if (isHeader(table.at(i)))
            return i;
    }
    return -1;
}

Table dataRows(const Table& table)
{
    Table rows;
    // Row 0 is taken as the header, so a table with title rows must first be cut to start at its
    // header.
    for (qsizetype i = 1; i < table.size(); ++i) {
        const QStringList& row = table.at(i);
        const bool blank
            = std::all_of(row.begin(), row.end(), [](const QString& cell) { return cell.trimmed().isEmpty(); });
        if (!blank)
            rows << row;
    }
    return rows;
}

QString cellValue(const QStringList& row, int index)
{
    return index < 0 || index >= row.size() ? QString() : row.at(index).trimmed();
}

QStringList labelKeys(const QString& label)
{
    QString plain;
    // Form D splits "é" into "e" and a combining accent; only the accent is dropped.
    for (const QChar c : label.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            plain += c;
    }
    QStringList keys {headerKey(label)};
    if (headerKey(plain) != keys.front())
        keys << headerKey(plain);
    return keys;
}

QStringList withLabelKeys(QStringList keys, const QString& label)
{
    for (const QString& key : labelKeys(label)) {
        if (!keys.contains(key))
            keys << key;
    }
    return keys;
}

} // namespace quillora::spreadsheet
