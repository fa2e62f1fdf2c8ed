#pragma once

#include "core/widgets/import_page_frame.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/paginated_table.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace quillora::widgets {

// The status column of an import preview: the row's problem (as `problemText` words it), "Imported" or the ready
// text, as a cell and as the text the table searches.
template <class Row>
TableColumn<Row> importStatusColumn(const QString& header, double minWidth,
    std::function<std::optional<QString>(const Row&)> problemText, const QString& readyText)
{
    TableColumn<Row> column = textColumn<Row>(header,
        [problemText, readyText](
            const Row& row) { return importStatusText(problemText(row), row.imported, readyText); },
        {.minWidth = minWidth});
    column.cell = [problemText, readyText](
                      const Row& row) { return makeImportStatusCell(problemText(row), row.imported, readyText); };
    return column;
}

// Shows an import's rows in the frame's preview table (created once, then given the new rows), with the summary
// that `summary` makes of the ready and problem counts and the import button for the ready rows, enabled when
// `canImport` and a row is ready; no rows hide the preview and drop the table, setting `table` to null.
template <class Row>
void showImportPreview(ImportPageFrame* frame, PaginatedTable<Row>*& table, const QList<Row>& rows,
    QList<TableColumn<Row>> columns, const std::function<bool(const Row&)>& hasProblem,
    const std::function<QString(qlonglong ready, qlonglong problems)>& summary, bool canImport)
{
    if (rows.isEmpty()) {
        table = nullptr;
        frame->setPreview({}, {}, false, nullptr);
        return;
    }
    const auto ready = std::count_if(rows.cbegin(), rows.cend(), [](const Row& row) { return row.ready(); });
    const auto problems = std::count_if(rows.cbegin(), rows.cend(), hasProblem);
    typename PaginatedTable<Row>::Fields fields;
    fields.rows = rows;
    fields.columns = std::move(columns);
    if (table)
        table->setFields(std::move(fields));
    else
        table = new PaginatedTable<Row>(std::move(fields));
    table->setObjectName(QStringLiteral("importTable"));
    frame->setPreview(summary(qlonglong(ready), qlonglong(problems)), uiTexts().importButtonCount(qlonglong(ready)),
        ready > 0 && canImport, table);
}

} // namespace quillora::widgets
