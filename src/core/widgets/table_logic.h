#pragma once

#include "core/utils/list_filter.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The paginated table's rules, on rows known by their index: search and filters, sorting, paging and the
// column widths. They keep no state; the table runs them again on every display.
namespace quillora::widgets::table {

// A column as the rules see it.
struct ColumnRules {
    std::function<QString(int row)> text; // empty: not searched
    std::function<int(int a, int b)> comparator; // empty: not sortable
    // Set when the comparator is the column's own text order (compareText, or compareNumericText for a
    // numeric column): a sort then reads every row's text once instead of at each comparison.
    enum class TextOrder { none, text, numeric } textOrder = TextOrder::none;
};

// The rows, in their given order, that every filter lets through and whose searched text holds the query
// (the search text trimmed and lower-cased; the texts of the columns that have one, joined by a space, then
// lower-cased). A chosen index at or beyond a filter's options counts as no choice.
QList<int> matchingRows(int rowCount, const QList<ColumnRules>& columns, const QList<utils::ListFilter<int>>& filters,
    const QList<int>& chosen, const QString& search);

// The rows in the order of a column (reversed when descending); unchanged without a comparator.
QList<int> sortedRows(QList<int> rows, const ColumnRules& column, bool ascending);

// The rows of one page after the page index is clamped to the pages there are.
struct Page {
    int index = 0; // the clamped page index
    int count = 0; // pages
    int start = 0; // first row shown (included)
    int end = 0; // last row shown (excluded)
};
Page pageOf(int matching, int pageSize, int pageIndex);

// Column widths for the available width: the least widths plus shares of the spare width by flex, the last
// column ending exactly at the width; only the least widths when the width is below their sum.
QList<double> columnWidths(const QList<std::pair<double, int>>& minWidthAndFlex, double width);

// The suggested print title: the title, " - " and the chosen options' labels and the trimmed search text
// joined by ", " when there are any.
QString composedTitle(const QString& title, const QStringList& chosenLabels, const QString& search);

} // namespace quillora::widgets::table
