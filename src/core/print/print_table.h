#pragma once

#include "core/print/table_print.h"
#include "core/widgets/table_column.h"

namespace quillora::print {

// The printable form of a table's columns and rows: the columns that have a text, in order; none when no
// column has one.
template <class T>
std::optional<PrintableTable> printableFromColumns(const QList<widgets::TableColumn<T>>& columns, const QList<T>& rows)
{
    QList<const widgets::TableColumn<T>*> kept;
    for (const widgets::TableColumn<T>& column : columns) {
        if (column.text)
            kept.append(&column);
    }
    if (kept.isEmpty())
        return std::nullopt;
    PrintableTable table;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        table.headers.append(kept[i]->header);
        if (kept[i]->numeric)
            table.numericColumns.insert(int(i));
        if (kept[i]->printTranslated)
            table.translatedColumns.insert(int(i));
        table.flexWeights.append(kept[i]->flex);
    }
    table.rows.reserve(rows.size());
    for (const T& row : rows) {
        QStringList cells;
        for (const widgets::TableColumn<T>* column : kept)
            cells.append(column->text(row));
        table.rows.append(std::move(cells));
    }
    return table;
}

// Prints the rows with the columns; fails with NoPrintableColumns when no column can be printed.
template <class T> QCoro::Task<> printTable(QList<widgets::TableColumn<T>> columns, QList<T> rows, TablePrintSpec spec)
{
    std::optional<PrintableTable> table = printableFromColumns(columns, rows);
    if (!table)
        throw NoPrintableColumns();
    PrintableTable printable = std::move(*table);
    co_await printPrintable(std::move(printable), std::move(spec));
}

} // namespace quillora::print
