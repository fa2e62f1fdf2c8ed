#pragma once

#include "core/utils/sort.h"
#include "core/widgets/table_cell.h"

#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

namespace quillora::widgets {

// One column of a list, for the paginated table (shown, searched, sorted) and for printing. A column
// without a text function is neither searched nor printed.
template <class T> struct TableColumn {
    using Comparator = std::function<int(const T&, const T&)>;

    QString header;
    std::function<QWidget*(const T&)> cell;
    std::function<QString(const T&)> text; // empty: none
    bool printTranslated = false;
    std::function<QVariant(const T&)> sortKey; // empty: none
    Comparator compare; // empty: none
    bool numeric = false;
    int flex = 1;
    double minWidth = 140;
    bool primary = false;
    bool hideOnCompact = false;
    bool sorts = true; // false: never sorted, whatever it has
    // What the table paints in the column's cells (and the card layout in its cards) when it has no cell widget.
    std::function<TableCell(const T&)> look;
    // A click on the check box the look paints in a row's cell (instead of the row's tap); empty: none.
    std::function<void(const T&)> onCheck;

    // How the column sorts: its comparison, else its sort key in natural order, else its text (by number for
    // a numeric column); empty when it has none of them, and then it is not sortable.
    Comparator comparator() const
    {
        if (!sorts)
            return {};
        if (compare)
            return compare;
        if (sortKey) {
            return [key = sortKey](const T& a, const T& b) {
                const QPartialOrdering order = QVariant::compare(key(a), key(b));
                return order == QPartialOrdering::Less ? -1 : order == QPartialOrdering::Greater ? 1 : 0;
            };
        }
        if (text) {
            if (numeric)
                return [text = text](const T& a, const T& b) { return utils::compareNumericText(text(a), text(b)); };
            return [text = text](const T& a, const T& b) { return utils::compareText(text(a), text(b)); };
        }
        return {};
    }
    bool sortable() const { return sorts && (compare || sortKey || text); }
};

// The options of a text column, with the defaults of TableColumn.
template <class T> struct TextColumnOptions {
    typename TableColumn<T>::Comparator compare;
    int flex = 1;
    bool hideOnCompact = false;
    double minWidth = 140;
    bool numeric = false;
    bool primary = false;
    bool printTranslated = false;
    std::function<QVariant(const T&)> sortKey;
};

// The short form most lists use: the cell shows the text in at most two lines, painted by the table.
template <class T>
TableColumn<T> textColumn(QString header, std::function<QString(const T&)> text, TextColumnOptions<T> options = {})
{
    const bool numeric = options.numeric;
    TableColumn<T> column {std::move(header), {}, text, options.printTranslated, std::move(options.sortKey),
        std::move(options.compare), numeric, options.flex, options.minWidth, options.primary, options.hideOnCompact};
    column.look = [text, numeric](const T& row) { return TableCell::plain(text(row), numeric); };
    return column;
}

} // namespace quillora::widgets
