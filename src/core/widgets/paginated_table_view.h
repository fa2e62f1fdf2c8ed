#pragma once

#include "core/widgets/table_cell.h"
#include "core/widgets/table_logic.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quillora::widgets {

class FilterBar;
class MobileSortBar;
class PaginatedTableView;
class TableGrid;
class TableCardsView;
class TableRowsView;

// A column of the paginated table with its rows known by index.
struct TableViewColumn {
    QString header;
    std::function<QWidget*(int row)> cell; // empty: the look is painted
    bool numeric = false;
    int flex = 1;
    double minWidth = 140;
    bool primary = false;
    bool hideOnCompact = false;
    table::ColumnRules rules;
    std::function<TableCell(int row)> look; // painted where the column has no cell widget
    std::function<void(int row)> onCheck; // a click on a painted check box of the column; empty: the row's tap
};

// What a screen hands the table; PaginatedTable<T> builds it from its rows and columns.
struct TableViewConfig {
    int rowCount = 0;
    QList<TableViewColumn> columns;
    std::function<void(int row)> onTap; // empty: rows are not tappable
    int pageSize = 25;
    QList<int> pageSizeChoices {10, 25, 50, 100};
    std::function<QWidget*()> emptyPlaceholder; // empty: "Nothing to show."
    bool searchable = true;
    QString searchHint; // empty: "Search"
    QList<utils::ListFilter<int>> filters; // on rows known by index
    // Set when the table offers printing: called with every matching row in the order shown and the suggested
    // title (printTitle, then the chosen filter options and the search).
    std::function<void(PaginatedTableView& table, QList<int> rows, QString suggestedTitle)> print;
    QString printTitle;
};

// The one list control of the list screens: it searches, filters, sorts and pages all the rows it is
// given, as a table with a header row from 600 pixels of its own width on and as cards below. The screen
// only learns of taps on rows.
class PaginatedTableView : public QWidget {
    Q_OBJECT
public:
    explicit PaginatedTableView(QWidget* parent = nullptr);
    ~PaginatedTableView() override;

    // A new configuration: another number of rows returns to the first page, another number of filters
    // clears the filter choices; the search, the sort and the page size stay.
    void setConfig(TableViewConfig config);
    // The same list with rows read again (a live query's new result): the page (the last there is when it has
    // gone), the sort, the search and the filter choices (by their labels) stay.
    void updateRows(TableViewConfig config);

    int pageIndex() const { return m_pageIndex; }
    int pageSize() const { return m_pageSize.value_or(m_config.pageSize); }
    std::optional<int> sortColumn() const { return m_sortColumn; }
    bool ascending() const { return m_ascending; }
    QList<int> chosen() const;
    // The rows of the page shown, by index in the given rows.
    QList<int> shownRows() const { return m_shownRows; }
    bool isCardLayout() const { return m_cards; }
    // The widths of the table layout's columns now.
    QList<double> columnWidths() const;
    QLineEdit* searchField() const { return m_search; }
    // The table layout's view of the rows shown; none before it first shows rows.
    TableRowsView* rowsView() const { return m_rows; }
    // The card layout's view of the rows shown; none before it first shows cards.
    TableCardsView* cardsView() const { return m_cardsView; }
    // The painted cells of the rows shown worked out again, when what they show changed (a picture arrived).
    void updateCells();

    // One step of the header-tap sort cycle: ascending, descending, then the given order.
    void toggleSort(int column);

    // The print action of both print buttons: "There is nothing to print." when no row matches, else the
    // configuration's print with the rows and the suggested title.
    void print();
    // While printing, both print buttons are disabled and turn.
    void setPrinting(bool printing);
    bool isPrinting() const { return m_printing; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPushButton* makePrintButton(const QString& name, QWidget* parent);
    void refresh();
    void rebuildBody(int start, int end);
    void showTable();
    void fitTable();
    void showCards();
    void updateFooter(const table::Page& page, int matching);
    void updateSortControl();
    void choosePageSize();
    void setSort(std::optional<int> column, bool ascending);
    QList<int> sortableColumns() const;
    void install(TableViewConfig config);
    // The current filter choices found again, by their labels, among `filters`' options; "All" where gone.
    QList<int> keptChoices(const QList<utils::ListFilter<int>>& filters) const;

    TableViewConfig m_config;
    int m_pageIndex = 0;
    std::optional<int> m_sortColumn;
    bool m_ascending = true;
    QString m_searchText;
    std::optional<QList<int>> m_chosen;
    std::optional<int> m_pageSize;
    QList<int> m_sorted;
    QList<int> m_shownRows;
    bool m_cards = false;
    bool m_printing = false;

    QVBoxLayout* m_layout;
    QWidget* m_emptyHolder;
    QWidget* m_printRow;
    QList<QPushButton*> m_printButtons;
    QWidget* m_controls;
    QLineEdit* m_search;
    FilterBar* m_filterBar;
    MobileSortBar* m_sortBar = nullptr;
    QLabel* m_noMatches;
    QWidget* m_bodyHolder;
    TableCardsView* m_cardsView = nullptr; // the card layout, made once and updated in place
    bool m_cardColumnsStale = true;
    // The table layout, made once and updated in place: its header row again when the sort or the columns
    // change, its rows' columns when the columns change.
    QWidget* m_table = nullptr;
    QScrollArea* m_tableScroll = nullptr;
    TableGrid* m_header = nullptr;
    TableRowsView* m_rows = nullptr;
    bool m_headerStale = true;
    bool m_columnsStale = true;
    QWidget* m_footer;
    QLabel* m_range;
    QLabel* m_pageText;
    QPushButton* m_pageSizeButton;
    QToolButton* m_previous;
    QToolButton* m_next;
};

} // namespace quillora::widgets
