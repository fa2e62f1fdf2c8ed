#pragma once

#include "core/widgets/paginated_table_view.h"

#include <QTableView>

namespace quillora::widgets {

class TableRowsModel;

// The rows of the paginated table's table layout: a view over the rows of the page shown, whose cells the
// table paints from each column's look (a column without one keeps its cell widget, placed in the cell). A
// new page, search or sort updates the rows in place. Rows are at least 48 pixels high and as high as their
// tallest cell; every other row is lightly tinted.
class TableRowsView : public QTableView {
    Q_OBJECT
public:
    explicit TableRowsView(QWidget* parent = nullptr);
    ~TableRowsView() override;

    void setColumns(const QList<TableViewColumn>& columns);
    // The rows shown, by index in the table's rows; `onTap` (may be empty) answers a click on one.
    void setRows(const QList<int>& rows, std::function<void(int row)> onTap);
    QList<int> rows() const;
    // The painted cells of the rows shown worked out again (what they show changed, the rows did not).
    void updateCells();

    // The height of all the rows at a width of the view.
    int heightAt(int width) const;

    // A cell as it is shown: where it is in the viewport, and what is painted in it (`painted`) or the widget
    // placed there.
    struct ShownCell {
        int row = 0; // among the rows shown
        int column = 0;
        QRect rect;
        QString text;
        QStringList chips;
        std::optional<bool> checked; // a check box's state
        QString tip;
        std::optional<CellLayout> painted; // in viewport coordinates
        QWidget* widget = nullptr;
    };
    QList<ShownCell> shownCells() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<double> widthsAt(int width) const;
    // The rows' heights at the columns' widths, worked out once for the rows and the widths shown.
    const QList<int>& rowHeights(const QList<double>& widths) const;
    void placeWidgets();
    void fit();

    TableRowsModel* m_model;
    QList<TableViewColumn> m_columns;
    std::function<void(int row)> m_onTap;
    mutable QList<double> m_heightsAt;
    mutable QList<int> m_heights;
    mutable bool m_heightsStale = true;
};

} // namespace quillora::widgets
