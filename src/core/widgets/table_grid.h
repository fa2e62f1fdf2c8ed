#pragma once

#include <QList>
#include <QWidget>

#include <functional>

namespace quillora::widgets {

// The table layout of the paginated table: rows of cells placed side by side at the widths of the columns,
// which the grid works out from its own width on every resize (see table::columnWidths).
class TableGrid : public QWidget {
    Q_OBJECT
public:
    // Each column's least width and flex.
    explicit TableGrid(QList<std::pair<double, int>> columns, QWidget* parent = nullptr);

    // Adds a row of cells, one per column. `tint` draws the row lightly tinted; `onTap` makes it tappable.
    QWidget* addRow(const QList<QWidget*>& cells, bool header, bool tint, std::function<void()> onTap);
    QList<double> widths() const { return m_widths; }
    double minTotal() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int place(int width, bool apply) const;

    QList<std::pair<double, int>> m_columns;
    QList<double> m_widths;
    QList<QWidget*> m_rows;
};

} // namespace quillora::widgets
