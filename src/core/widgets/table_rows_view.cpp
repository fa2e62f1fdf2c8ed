/*
 * Shows one page of table rows in a QTableView, mixing cells painted from data with cells that
 * hold real widgets. Setting the columns empties the model, and setting the rows then computes the
 * painted cells, places the cell widgets and sizes columns and rows to the viewport. The delegate
 * paints from the cells the model stored, so a column's look is not called again on each repaint.
 * Row heights are cached and must be marked stale whenever columns, rows or cell contents change.
 * Clicks arrive by position on the page and are passed on as indices in the table's rows.
 */
#include "core/widgets/table_rows_view.h"

#include "core/theme/quillora_theme.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using quillora::theme::ColorRole;

namespace quillora::widgets {

// The rows of the page shown, with the painted cells of each worked out once per change.
class TableRowsModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The rows go too, because their cells were worked out for the old columns. The table stays
    // empty until setRows is called again.
    void setColumns(const QList<TableViewColumn>& columns)
    {
        beginResetModel();
        m_columns = columns;
        m_rows.clear();
        m_cells.clear();
        endResetModel();
    }

    // Works out all cells before touching the model, then either updates in place or resets,
    // depending on whether the number of rows changed.
    void setRows(const QList<int>& rows)
    {
        QList<QList<TableCell>> cells;
        cells.reserve(rows.size());
        for (const int row : rows) {
            QList<TableCell> line;
            line.reserve(m_columns.size());
            // A column with a cell widget gets an empty placeholder, so that positions in a line
            // still match the column numbers.
            for (const TableViewColumn& column : std::as_const(m_columns))
                line.append(column.look && !column.cell ? column.look(row) : TableCell());
            cells.append(std::move(line));
        }
        // With the same number of rows the view only has to repaint, and widgets already placed
        // stay until they are replaced. Another count needs a reset, which also makes the view
        // drop its index widgets.
        if (rows.size() == m_rows.size()) {
            m_rows = rows;
            m_cells = std::move(cells);
            // Without rows there is no valid index to report as changed.
            if (!m_rows.isEmpty())
                Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_columns.size()) - 1));
            return;
        }
        beginResetModel();
        m_rows = rows;
        m_cells = std::move(cells);
        endResetModel();
    }

    const QList<int>& rows() const { return m_rows; }
    const TableCell& cell(int row, int column) const { return m_cells[row][column]; }
    // Must agree with the condition in setRows: a column counts as painted only when it has a look
    // and no cell widget, so the widget wins when both are set.
    bool painted(int column) const
    {
        const TableViewColumn& shown = m_columns[column];
        return shown.look && !shown.cell;
    }

    // The table is flat: a valid parent is a cell, and cells have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || !painted(index.column()))
            return {};
        const TableCell& shown = cell(index.row(), index.column());
        switch (role) {
        case Qt::DisplayRole:
            return shown.text;
        case Qt::AccessibleTextRole:
            return readText(shown);
        case Qt::ToolTipRole:
            // Without a tip of its own, a cell shows its text and chips as the tooltip.
            return shown.tip.isEmpty() ? readText(shown) : shown.tip;
        case Qt::CheckStateRole:
            // Only check cells report a state; a value for other kinds would present them as check
            // boxes too.
            if (shown.kind == TableCell::Kind::check)
                return shown.checked ? Qt::Checked : Qt::Unchecked;
            return {};
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_columns.value(section).header;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

private:
    // What a reader hears of a cell: its text and its chips'.
    static QString readText(const TableCell& cell)
    {
        // Text "Anna" with chips "A" and "B" reads "Anna, A, B"; an empty text leaves no leading
        // comma.
        QStringList parts = cell.chips;
        if (!cell.text.isEmpty())
            parts.prepend(cell.text);
        return parts.join(u", "_s);
    }

    QList<TableViewColumn> m_columns;
    QList<int> m_rows;
    QList<QList<TableCell>> m_cells;
};

namespace {

// Shared by painting and shownCells, so that the layout reported for a cell is the one painted.
QRect inner(const QRect& cell)
{
    return cell.adjusted(cellPaddingH, cellPaddingV, -cellPaddingH, -cellPaddingV);
}

// Paints a row's ground (every other row tinted, a rule under each) and the painted cells.
class CellDelegate final : public QStyledItemDelegate {
public:
    // The model is borrowed. The view is the parent of both model and delegate.
    CellDelegate(const TableRowsModel* model, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {
    }

    // Draws everything itself without calling the base class, so the style adds no text, selection
    // or focus frame of its own. The ground is drawn for widget columns as well, behind their
    // holders, which keeps the stripe and rule unbroken across the row.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect& rect = option.rect;
        // Counts positions on the page, not table rows, so the stripes alternate whatever the sort
        // or filter.
        if (index.row() % 2 == 1) {
            QColor tint = theme::themeColor(ColorRole::onSurface);
            tint.setAlphaF(0.03f);
            painter->fillRect(rect, tint);
        }
        // The rule takes the last pixel line inside the cell, so it needs no extra row height.
        painter->fillRect(
            QRect(rect.left(), rect.bottom(), rect.width(), 1), theme::themeColor(ColorRole::outlineVariant));
        if (!m_model->painted(index.column()))
            return;
        const TableCell& cell = m_model->cell(index.row(), index.column());
        paintCell(*painter, cell, layoutCell(cell, inner(rect)), option.widget);
    }

private:
    const TableRowsModel* m_model;
};

} // namespace

TableRowsView::TableRowsView(QWidget* parent)
    : QTableView(parent)
    , m_model(new TableRowsModel(this))
{
    setObjectName(u"tableRowsView"_s);
    viewport()->setObjectName(u"tableRows"_s);
    setModel(m_model);
    setItemDelegate(new CellDelegate(m_model, this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Without a zero minimum the headers could enlarge the sizes that fit() sets, even though they
    // are hidden.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    setShowGrid(false);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    // With the bars off, the viewport does not lose width to a scroll bar, and fit() takes the
    // column widths from that width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (!index.isValid() || index.row() >= m_model->rows().size())
            return;
        // The view knows positions on the page, while the handlers expect table rows: with rows
        // {7, 2, 9} shown, a click on the second one reports 2.
        const int row = m_model->rows()[index.row()];
        const TableViewColumn& column = m_columns[index.column()];
        // A click on a check cell goes to onCheck alone and does not also tap the row. A check
        // cell in a column without onCheck taps the row like other cells.
        if (column.onCheck && m_model->painted(index.column())
            && m_model->cell(index.row(), index.column()).kind == TableCell::Kind::check) {
            column.onCheck(row);
            return;
        }
        if (m_onTap)
            m_onTap(row);
    });
}

TableRowsView::~TableRowsView() = default;

void TableRowsView::setColumns(const QList<TableViewColumn>& columns)
{
    m_columns = columns;
    m_heightsStale = true;
    m_model->setColumns(columns);
    double least = 0;
    for (const TableViewColumn& column : columns)
        least += column.minWidth;
    // Rounded up so that the least widths fit whole: 150.7 gives 151.
    setMinimumWidth(int(std::ceil(least)));
}

// The order matters: widgets are placed at indices of the new rows, and fit() measures those
// widgets to find the heights.
void TableRowsView::setRows(const QList<int>& rows, std::function<void(int row)> onTap)
{
    m_onTap = std::move(onTap);
    viewport()->setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_model->setRows(rows);
    m_heightsStale = true;
    placeWidgets();
    fit();
}

void TableRowsView::updateCells()
{
    // Passing the model its own rows keeps the count unchanged, so there is no reset and the cell
    // widgets stay in place.
    m_model->setRows(m_model->rows());
    m_heightsStale = true;
    fit();
}

QList<int> TableRowsView::rows() const
{
    return m_model->rows();
}

void TableRowsView::placeWidgets()
{
    // Row after row, so that the cell widgets follow each other in reading order.
    for (int r = 0; r < m_model->rows().size(); ++r) {
        for (int c = 0; c < m_columns.size(); ++c) {
            const TableViewColumn& column = m_columns[c];
            if (!column.cell)
                continue;
            // Made without a parent, as setIndexWidget hands the holder to the viewport, which
            // then owns it.
            auto* holder = new QWidget;
            holder->setObjectName(u"tableCellHolder"_s);
            auto* line = new QHBoxLayout(holder);
            // The same padding as painted cells have; rowHeights subtracts it again when it
            // measures.
            line->setContentsMargins(cellPaddingH, cellPaddingV, cellPaddingH, cellPaddingV);
            line->addWidget(column.cell(m_model->rows()[r]));
            // Replaces (and deletes) the widget of the row shown there before.
            setIndexWidget(m_model->index(r, c), holder);
        }
    }
}

QList<double> TableRowsView::widthsAt(int width) const
{
    QList<std::pair<double, int>> sizes;
    double least = 0;
    for (const TableViewColumn& column : m_columns) {
        sizes.append({column.minWidth, column.flex});
        least += column.minWidth;
    }
    // A view narrower than the least widths is laid out at their sum, so columns overflow rather
    // than shrink.
    return table::columnWidths(sizes, qMax<double>(width, least));
}

// Returns a reference to the cache, which the next call may overwrite, also when that call asks
// about other widths.
const QList<int>& TableRowsView::rowHeights(const QList<double>& widths) const
{
    // Cell widgets may ask for another height once polished: their rows are measured each time.
    const bool cellWidgets
        = std::any_of(m_columns.cbegin(), m_columns.cend(), [](const TableViewColumn& column) { return column.cell; });
    if (!cellWidgets && !m_heightsStale && widths == m_heightsAt)
        return m_heights;
    QList<int>& heights = m_heights;
    heights.clear();
    heights.reserve(m_model->rows().size());
    for (int r = 0; r < m_model->rows().size(); ++r) {
        int height = 0;
        for (int c = 0; c < m_columns.size() && c < widths.size(); ++c) {
            // Heights are measured for the width inside the padding, cut to whole pixels and not
            // below 0.
            const int room = qMax(0, int(widths[c]) - 2 * cellPaddingH);
            if (m_model->painted(c)) {
                height = qMax(height, cellHeight(m_model->cell(r, c), room));
            } else if (QWidget* holder = indexWidget(m_model->index(r, c))) {
                const QLayoutItem* item = holder->layout()->itemAt(0);
                const QWidget* cell = item ? item->widget() : nullptr;
                if (cell)
                    height = qMax(
                        height, cell->hasHeightForWidth() ? cell->heightForWidth(room) : cell->sizeHint().height());
            }
        }
        // The minimum applies to the whole row with its padding, not to the content alone.
        heights.append(qMax(rowMinHeight, height + 2 * cellPaddingV));
    }
    m_heightsAt = widths;
    m_heightsStale = false;
    return heights;
}

// Measuring at another width replaces the cached heights; the next fit() notices the different
// widths and measures again.
int TableRowsView::heightAt(int width) const
{
    int total = 0;
    for (const int height : rowHeights(widthsAt(width)))
        total += height;
    return total;
}

void TableRowsView::fit()
{
    const QList<double> widths = widthsAt(viewport()->width());
    double x = 0;
    for (int c = 0; c < widths.size(); ++c) {
        // Rounds the column edges, not the widths, so errors do not add up: three columns of 33.33
        // in 100 pixels have edges at 33, 67 and 100 and become 33, 34 and 33, where rounding each
        // width would give only 99.
        const int left = int(std::round(x));
        x += widths[c];
        setColumnWidth(c, int(std::round(x)) - left);
    }
    // A copy, so that a nested rowHeights call cannot change the list while it is being walked.
    const QList<int> heights = rowHeights(widths);
    for (int r = 0; r < heights.size(); ++r) {
        // Skipping rows that already have their height avoids needless relayouts.
        if (rowHeight(r) != heights[r])
            setRowHeight(r, heights[r]);
    }
}

void TableRowsView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fit();
}

QList<TableRowsView::ShownCell> TableRowsView::shownCells() const
{
    QList<ShownCell> cells;
    for (int r = 0; r < m_model->rows().size(); ++r) {
        for (int c = 0; c < m_columns.size(); ++c) {
            const QModelIndex index = m_model->index(r, c);
            ShownCell shown;
            shown.row = r;
            shown.column = c;
            shown.rect = visualRect(index);
            if (m_model->painted(c)) {
                const TableCell& cell = m_model->cell(r, c);
                shown.text = cell.text;
                shown.chips = cell.chips;
                shown.checked = cell.kind == TableCell::Kind::check ? std::optional(cell.checked) : std::nullopt;
                // Read through the model, so it includes the fallback to the cell's text and
                // chips.
                shown.tip = index.data(Qt::ToolTipRole).toString();
                shown.painted = layoutCell(cell, inner(shown.rect));
            } else {
                // This is the holder made in placeWidgets, with the column's own widget inside its
                // layout.
                shown.widget = indexWidget(index);
            }
            cells.append(std::move(shown));
        }
    }
    return cells;
}

} // namespace quillora::widgets
