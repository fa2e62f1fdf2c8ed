/*
 * Lays out, splits and paints a table of blocks, in points. Both table() overloads end in one
 * TableData shared by every piece of the table; a TableBlock is a range of its rows, with the
 * header counted and painted again in each piece. height(), paint() and split() call measure()
 * first, because the column widths and row heights they read are kept for one width at a time.
 * paint() goes down the rows for fills and cells, noting where edges, bands and rules fall, then
 * draws the lines and last the rules.
 */
#include "core/print/pdf_table.h"

#include <QPainter>

namespace quillora::print {
namespace {

// What every piece of one table shares: its cells and, per width, the column widths and row heights.
struct TableData {
    QList<TableColumnSpec> columns;
    TableRow header;
    QList<TableRow> rows;
    TableStyle style;

    // The width that the three below were worked out for, -1 until the first measure(). They are
    // mutable because the blocks hold the data as const and still fill them in.
    mutable double measuredWidth = -1;
    mutable QList<double> columnWidths;
    mutable double headerHeight = 0;
    mutable QList<double> rowHeights;

    // Works out widths and heights for `width`, or returns at once when they are already those of
    // that width. The heights cover all `rows`, not one piece's range, so pieces of equal width
    // share one measuring.
    void measure(const LayoutContext& context, double width) const
    {
        if (measuredWidth == width)
            return;
        QList<Width> specs;
        for (const TableColumnSpec& column : columns)
            specs.append(column.width);
        // Comes before the heights: rowHeight() reads these widths to know how wide each cell is.
        columnWidths = resolveWidths(specs, {}, width, style.minFlexWidth);
        headerHeight = header.cells.isEmpty() ? 0 : rowHeight(context, header.cells);
        rowHeights.clear();
        rowHeights.reserve(rows.size());
        for (const TableRow& row : rows)
            rowHeights.append(row.spans ? bandHeight(context, row.cells, width) : rowHeight(context, row.cells));
        measuredWidth = width;
    }

    // Only the first cell counts, laid out across the table less the padding at both sides. With
    // padding 5 and a least height of 18, a content of 20 gives 30, and one of 6 gives 18 rather
    // than 16.
    double bandHeight(const LayoutContext& context, const QList<Block>& cells, double width) const
    {
        const double inner = qMax(0.0, width - 2 * style.cellPadding);
        const double content = cells.isEmpty() ? 0 : cells.front()->height(context, inner);
        return qMax(style.minRowHeight, content + 2 * style.cellPadding);
    }

    // The tallest cell decides. Cells past the last column do not count, just as paintCells() does
    // not paint them, and a row may have fewer cells than columns.
    double rowHeight(const LayoutContext& context, const QList<Block>& cells) const
    {
        double tallest = 0;
        for (qsizetype i = 0; i < cells.size() && i < columnWidths.size(); ++i) {
            const double inner = qMax(0.0, columnWidths[i] - 2 * style.cellPadding);
            tallest = qMax(tallest, cells[i]->height(context, inner));
        }
        return qMax(style.minRowHeight, tallest + 2 * style.cellPadding);
    }
};

// The rows from `m_first` up to, but not including, `m_last`, below the table's header if it has
// one.
class TableBlock final : public PdfBlock {
public:
    TableBlock(std::shared_ptr<const TableData> data, qsizetype first, qsizetype last)
        : m_data(std::move(data))
        , m_first(first)
        , m_last(last)
    {
    }

    double height(const LayoutContext& context, double width) const override
    {
        m_data->measure(context, width);
        double total = m_data->headerHeight;
        for (qsizetype i = m_first; i < m_last; ++i)
            total += m_data->rowHeights[i];
        return total;
    }

    void paint(PaintContext& context, const QRectF& rect) const override
    {
        const TableData& data = *m_data;
        data.measure(context.layout, rect.width());
        QPainter& painter = context.painter;
        double y = rect.top();
        // The y of each row edge, top first: a header of 20 and rows of 18 and 30 from y 100 give
        // 100, 120, 138, 168. paintLines() takes the first and last as the table's top and bottom,
        // so the list is never empty.
        QList<double> lines {y};
        QList<std::pair<double, double>> bands;
        QList<std::pair<double, TableLine>> rules;
        // Paints one row at `y` and moves `y` past it, so rows must be painted from top to bottom.
        // The fill goes first, or it would cover the cells.
        auto paintRow = [&](const TableRow& row, const QColor& fill, double height) {
            if (fill.isValid())
                painter.fillRect(context.toDevice(QRectF(rect.left(), y, rect.width(), height)), fill);
            if (row.spans) {
                paintBand(context, row.cells, QRectF(rect.left(), y, rect.width(), height));
                bands.append({y, y + height});
            } else {
                paintCells(context, row.cells, rect.left(), y, height);
            }
            // Only noted for now: painted here, the rule would end up under the lines that
            // paintLines() draws.
            if (row.topRule)
                rules.append({y, *row.topRule});
            y += height;
            lines.append(y);
        };
        if (!data.header.cells.isEmpty())
            paintRow(
                data.header, data.header.fill.isValid() ? data.header.fill : data.style.headerFill, data.headerHeight);
        for (qsizetype i = m_first; i < m_last; ++i)
            paintRow(data.rows[i], data.rows[i].fill, data.rowHeights[i]);
        paintLines(context, rect, lines, bands);
        const double k = context.layout.scale;
        // A rule is centred on its row's top edge: a width of 2 at y 120 covers 119 to 121.
        for (const auto& [top, line] : std::as_const(rules)) {
            if (line.width > 0)
                painter.fillRect(
                    QRectF(rect.left() * k, (top - line.width / 2) * k, rect.width() * k, line.width * k), line.color);
        }
    }

    // Cuts after the last row that fits. The header takes its share of `available`: with a header
    // of 20, rows of 30 and 100 available, two rows fit (80) and a third (110) does not. There is
    // no split when no row fits and `force` is off, or when nothing would be left for the second
    // piece.
    std::optional<BlockSplit> split(
        const LayoutContext& context, double width, double available, bool force) const override
    {
        m_data->measure(context, width);
        double used = m_data->headerHeight;
        qsizetype end = m_first;
        // The epsilon keeps a row that fills the space exactly from being pushed on by rounding in
        // the sum.
        while (end < m_last && used + m_data->rowHeights[end] <= available + layoutEpsilon)
            used += m_data->rowHeights[end++];
        if (end == m_first && force)
            end = m_first + 1; // a row taller than a page: clipped
        if (end == m_first || end >= m_last)
            return std::nullopt;
        return BlockSplit {
            std::make_shared<TableBlock>(m_data, m_first, end), std::make_shared<TableBlock>(m_data, end, m_last)};
    }

private:
    // Goes through the columns rather than the cells, so that `x` moves on past a missing cell
    // too.
    void paintCells(PaintContext& context, const QList<Block>& cells, double left, double top, double height) const
    {
        const TableData& data = *m_data;
        const double pad = data.style.cellPadding;
        double x = left;
        for (qsizetype i = 0; i < data.columnWidths.size(); ++i) {
            const double w = data.columnWidths[i];
            if (i < cells.size()) {
                const double inner = qMax(0.0, w - 2 * pad);
                const double h = cells[i]->height(context.layout, inner);
                // Centring uses the whole row height: a cell of 10 in a row of 30 starts 10 below
                // the top.
                const double y = data.style.cellsAtTop ? top + pad : top + (height - h) / 2;
                // A cell that stays inside its row is painted unclipped: no painter state to save per cell.
                const bool inside = y >= top - layoutEpsilon && y + h <= top + height + layoutEpsilon
                    && cells[i]->staysInside(context.layout, inner);
                if (inside) {
                    cells[i]->paint(context, QRectF(x + pad, y, inner, h));
                } else {
                    context.painter.save();
                    // The clip is the whole cell with its padding; intersecting keeps any clip the
                    // painter already has.
                    context.painter.setClipRect(context.toDevice(QRectF(x, top, w, height)), Qt::IntersectClip);
                    cells[i]->paint(context, QRectF(x + pad, y, inner, h));
                    context.painter.restore();
                }
            }
            x += w;
        }
    }

    // A band's first cell, across the whole width.
    void paintBand(PaintContext& context, const QList<Block>& cells, const QRectF& band) const
    {
        if (cells.isEmpty())
            return;
        const double pad = m_data->style.cellPadding;
        const double inner = qMax(0.0, band.width() - 2 * pad);
        const double h = cells.front()->height(context.layout, inner);
        const double y = m_data->style.cellsAtTop ? band.top() + pad : band.top() + (band.height() - h) / 2;
        cells.front()->paint(context, QRectF(band.left() + pad, y, inner, h));
    }

    // The lines between rows and between columns first (a column line stops at each band), then the four edges
    // over them.
    void paintLines(PaintContext& context, const QRectF& rect, const QList<double>& rows,
        const QList<std::pair<double, double>>& bands) const
    {
        const TableStyle& style = m_data->style;
        const TableLine plain {style.borderWidth, style.borderColor};
        // A kind of line the style leaves unset takes the plain border, while one set with width 0
        // is not drawn.
        const TableLine outer = style.outerLines.value_or(plain);
        const TableLine between = style.rowLines.value_or(plain);
        const TableLine columns = style.columnLines.value_or(plain);
        QPainter& painter = context.painter;
        const double k = context.layout.scale;
        const double top = rows.front();
        const double bottom = rows.back();
        auto draw = [&](const TableLine& line, QPointF from, QPointF to) {
            if (line.width <= 0)
                return;
            QPen pen(line.color, line.width * k);
            // A square cap runs half the line's width past each end, which fills the corners where
            // the outer edges meet.
            pen.setCapStyle(Qt::SquareCap);
            painter.setPen(pen);
            painter.drawLine(from * k, to * k);
        };
        painter.save();
        // Skips the first and last edges, which belong to the outer lines.
        for (qsizetype i = 1; i + 1 < rows.size(); ++i)
            draw(between, {rect.left(), rows[i]}, {rect.right(), rows[i]});
        // The stretches of the table that columns cross: from the top to the first band, between bands, and
        // from the last band to the bottom.
        QList<std::pair<double, double>> crossed;
        // For a table from 0 to 100 with a band from 40 to 60, the stretches are 0 to 40 and 60 to
        // 100. This relies on the bands being in order from the top, as paint() adds them. A band
        // at the very top, or right below another, adds no empty stretch.
        double from = top;
        for (const auto& [bandTop, bandBottom] : bands) {
            if (bandTop > from)
                crossed.append({from, bandTop});
            from = bandBottom;
        }
        if (bottom > from)
            crossed.append({from, bottom});
        double x = rect.left();
        // Stops before the last column, whose right side is the outer edge.
        for (qsizetype i = 0; i + 1 < m_data->columnWidths.size(); ++i) {
            x += m_data->columnWidths[i];
            for (const auto& [start, end] : std::as_const(crossed))
                draw(columns, {x, start}, {x, end});
        }
        draw(outer, {rect.left(), top}, {rect.right(), top});
        draw(outer, {rect.left(), bottom}, {rect.right(), bottom});
        draw(outer, {rect.left(), top}, {rect.left(), bottom});
        draw(outer, {rect.right(), top}, {rect.right(), bottom});
        painter.restore();
    }

    std::shared_ptr<const TableData> m_data;
    qsizetype m_first;
    qsizetype m_last;
};

} // namespace

// Wraps each row with no fill, no rule and no band, then hands over to the overload below.
Block table(QList<TableColumnSpec> columns, QList<Block> header, QList<QList<Block>> rows, TableStyle style)
{
    QList<TableRow> plain;
    plain.reserve(rows.size());
    for (QList<Block>& cells : rows)
        plain.append({std::move(cells), {}, std::nullopt});
    return table(
        std::move(columns), TableRow {std::move(header), {}, std::nullopt}, std::move(plain), std::move(style));
}

// Makes one block over all the rows; smaller ranges come from split().
Block table(QList<TableColumnSpec> columns, TableRow header, QList<TableRow> rows, TableStyle style)
{
    auto data = std::make_shared<TableData>();
    data->columns = std::move(columns);
    data->header = std::move(header);
    data->rows = std::move(rows);
    data->style = std::move(style);
    const qsizetype count = data->rows.size();
    return std::make_shared<TableBlock>(std::move(data), 0, count);
}

} // namespace quillora::print
