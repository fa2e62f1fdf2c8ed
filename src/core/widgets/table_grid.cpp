/*
 * Lays out a table whose cells are widgets, as rows stacked in one grid with shared column widths.
 * addRow wraps the cells in a row widget; place() then works out the column widths, asks each row
 * for its height at them and, when told to, sets the geometry. The size queries run the same pass
 * without moving anything, so what the layout is promised is what resizeEvent applies. The grid
 * does not go below the sum of its columns' least widths.
 */
#include "core/widgets/table_grid.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/table_cell.h"
#include "core/widgets/table_logic.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;
using quillora::theme::ColorRole;

namespace quillora::widgets {
namespace {

class GridRow final : public QWidget {
public:
    GridRow(QWidget* parent, QList<QWidget*> cells, bool header, bool tint, std::function<void()> onTap)
        : QWidget(parent)
        , m_cells(std::move(cells))
        , m_header(header)
        , m_tint(tint)
        , m_onTap(std::move(onTap))
    {
        setObjectName(header ? u"tableHeaderRow"_s : u"tableRow"_s);
        // The row becomes the parent of its cells, and they are deleted with it.
        for (QWidget* cell : m_cells)
            cell->setParent(this);
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }

    const QList<QWidget*>& cells() const { return m_cells; }

    int heightAt(const QList<double>& widths) const
    {
        int height = 0;
        for (qsizetype i = 0; i < m_cells.size() && i < widths.size(); ++i) {
            // The width is rounded down, so a cell is not measured wider than placeCells makes it.
            // A column of 140 leaves 116 inside the padding.
            const int inner = qMax(0, int(widths[i]) - 2 * cellPaddingH);
            const QWidget* cell = m_cells[i];
            height = qMax(height, cell->hasHeightForWidth() ? cell->heightForWidth(inner) : cell->sizeHint().height());
        }
        // Content 34 high gives a row of 54; content 16 high would give 36 and is raised to 48.
        return qMax(rowMinHeight, height + 2 * cellPaddingV);
    }

    // Uses the row's height, so the row's own geometry has to be set first. Edges are rounded, not
    // widths, so that neighbours meet and the error does not add up: three columns of 100.4 have
    // edges at 0, 100, 201 and 301.
    void placeCells(const QList<double>& widths)
    {
        double x = 0;
        for (qsizetype i = 0; i < m_cells.size() && i < widths.size(); ++i) {
            const int left = int(std::round(x));
            const int right = int(std::round(x + widths[i]));
            m_cells[i]->setGeometry(left + cellPaddingH, cellPaddingV, qMax(0, right - left - 2 * cellPaddingH),
                qMax(0, height() - 2 * cellPaddingV));
            x += widths[i];
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (m_header) {
            painter.fillRect(rect(), theme::themeColor(ColorRole::surfaceContainerHigh));
        } else if (m_tint) {
            QColor tint = theme::themeColor(ColorRole::onSurface);
            tint.setAlphaF(0.03f);
            painter.fillRect(rect(), tint);
        }
        painter.fillRect(QRect(0, height() - 1, width(), 1), theme::themeColor(ColorRole::outlineVariant));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the row, after dragging away, does not count as a tap.
        if (m_onTap && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    QList<QWidget*> m_cells;
    bool m_header;
    bool m_tint;
    std::function<void()> m_onTap;
};

} // namespace

TableGrid::TableGrid(QList<std::pair<double, int>> columns, QWidget* parent)
    : QWidget(parent)
    , m_columns(std::move(columns))
{
    setObjectName(u"tableGrid"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_widths = table::columnWidths(m_columns, minTotal());
}

double TableGrid::minTotal() const
{
    double total = 0;
    for (const auto& column : m_columns)
        total += column.first;
    return total;
}

// Cells go by position to the columns. The row gets its geometry from resizeEvent; updateGeometry
// tells the parent's layout that the height has changed.
QWidget* TableGrid::addRow(const QList<QWidget*>& cells, bool header, bool tint, std::function<void()> onTap)
{
    auto* row = new GridRow(this, cells, header, tint, std::move(onTap));
    m_rows.append(row);
    updateGeometry();
    return row;
}

int TableGrid::place(int width, bool apply) const
{
    // In a width of 300 with least widths adding up to 420, the columns are laid out for 420 and
    // the rows are made that wide.
    const QList<double> widths = table::columnWidths(m_columns, qMax<double>(width, minTotal()));
    int y = 0;
    for (QWidget* widget : m_rows) {
        // Holds because addRow puts nothing but GridRow in the list.
        auto* row = static_cast<GridRow*>(widget);
        const int height = row->heightAt(widths);
        if (apply) {
            row->setGeometry(0, y, qMax<int>(width, int(std::ceil(minTotal()))), height);
            row->placeCells(widths);
        }
        y += height;
    }
    return y;
}

int TableGrid::heightForWidth(int width) const
{
    return place(width, false);
}

QSize TableGrid::sizeHint() const
{
    const int width = int(std::ceil(minTotal()));
    return {width, place(width, false)};
}

QSize TableGrid::minimumSizeHint() const
{
    return {int(std::ceil(minTotal())), 0};
}

void TableGrid::resizeEvent(QResizeEvent*)
{
    m_widths = table::columnWidths(m_columns, qMax<double>(width(), minTotal()));
    place(width(), true);
}

} // namespace quillora::widgets
