/*
 * Lets a view that knows nothing of T show, sort, filter and print rows of T, by turning whatever
 * depends on T into callbacks that take a row index. setFields and updateFields both go through
 * configOf, which moves the Fields into one shared, constant block and builds callbacks that read
 * from it. The base class then works with indexes from 0 to rowCount - 1. The template itself
 * remembers just the latest block, for rows().
 */
#pragma once

#include "core/async/run.h"
#include "core/print/print_table.h"
#include "core/print/table_print_flow.h"
#include "core/widgets/paginated_table_view.h"
#include "core/widgets/table_column.h"

#include <memory>

namespace quillora::widgets {

// The paginated table over rows of type T: the screen hands it all its rows and columns.
template <class T> class PaginatedTable : public PaginatedTableView {
public:
    struct Fields {
        QList<T> rows;
        QList<TableColumn<T>> columns;
        std::function<void(const T&)> onTap;
        int pageSize = 25;
        QList<int> pageSizeChoices {10, 25, 50, 100};
        std::function<QWidget*()> emptyPlaceholder;
        bool searchable = true;
        QString searchHint;
        QList<utils::ListFilter<T>> filters;
        std::optional<print::TablePrintSpec> printSpec; // set: the table offers printing
    };

    explicit PaginatedTable(Fields fields, QWidget* parent = nullptr)
        : PaginatedTableView(parent)
    {
        setFields(std::move(fields));
    }

    // A new configuration, as a screen that rebuilds with new rows hands it.
    void setFields(Fields fields) { setConfig(configOf(std::move(fields))); }
    // The same list with its rows read again: the reader keeps their page, sort, search and filters.
    void updateFields(Fields fields) { updateRows(configOf(std::move(fields))); }

    // The reference points into the current Fields, so do not keep it across setFields or
    // updateFields, which replace them.
    const QList<T>& rows() const { return m_data->rows; }

private:
    // Each callback made here holds its own share of `data`. An index is thus looked up in the
    // rows it was made for, even if a newer configuration has replaced m_data while an older
    // callback is still alive.
    TableViewConfig configOf(Fields fields)
    {
        auto data = std::make_shared<const Fields>(std::move(fields));
        TableViewConfig config;
        config.rowCount = int(data->rows.size());
        for (const TableColumn<T>& column : data->columns) {
            TableViewColumn erased {column.header, {}, column.numeric, column.flex, column.minWidth, column.primary,
                column.hideOnCompact, {}};
            // A callback that the column lacks stays empty instead of becoming a wrapper around
            // nothing; the view tests for that, for example to see whether a column has a
            // comparator.
            if (column.cell)
                erased.cell = [data, cell = column.cell](int row) { return cell(data->rows[row]); };
            if (column.look)
                erased.look = [data, look = column.look](int row) { return look(data->rows[row]); };
            if (column.onCheck)
                erased.onCheck = [data, check = column.onCheck](int row) { check(data->rows[row]); };
            if (column.text)
                erased.rules.text = [data, text = column.text](int row) { return text(data->rows[row]); };
            if (const auto comparator = column.comparator()) {
                erased.rules.comparator
                    = [data, comparator](int a, int b) { return comparator(data->rows[a], data->rows[b]); };
                // The text order is named only where the column has neither a compare nor a
                // sortKey of its own; with either of them the comparator alone tells the order.
                if (!column.compare && !column.sortKey)
                    erased.rules.textOrder
                        = column.numeric ? table::ColumnRules::TextOrder::numeric : table::ColumnRules::TextOrder::text;
            }
            config.columns.append(std::move(erased));
        }
        if (data->onTap)
            config.onTap = [data](int row) { data->onTap(data->rows[row]); };
        config.pageSize = data->pageSize;
        config.pageSizeChoices = data->pageSizeChoices;
        config.emptyPlaceholder = data->emptyPlaceholder;
        config.searchable = data->searchable;
        config.searchHint = data->searchHint;
        for (const utils::ListFilter<T>& filter : data->filters) {
            utils::ListFilter<int> erased {filter.label, {}};
            for (const utils::ListFilterOption<T>& option : filter.options) {
                // The options keep their order, so an option's position means the same here as in
                // the filter over T.
                utils::ListFilterOption<int> byIndex {option.label, {}};
                if (option.test)
                    byIndex.test = [data, test = option.test](int row) { return test(data->rows[row]); };
                erased.options.append(std::move(byIndex));
            }
            config.filters.append(std::move(erased));
        }
        if (data->printSpec) {
            config.printTitle = data->printSpec->title;
            config.print = [data](PaginatedTableView& table, QList<int> indexes, QString title) {
                // The rows are gathered when the printable is asked for, in the order of the
                // indexes: {4, 0} gives row 4, then row 0. Both captures are held by value, so new
                // rows in the table do not alter a print under way.
                auto printable = [data, indexes]() {
                    QList<T> rows;
                    rows.reserve(indexes.size());
                    for (const int index : indexes)
                        rows.append(data->rows[index]);
                    return print::printableFromColumns(data->columns, rows);
                };
                async::run(print::printFromTable(&table, printable, *data->printSpec, title));
            };
        }
        m_data = data;
        return config;
    }

    std::shared_ptr<const Fields> m_data;
};

} // namespace quillora::widgets
