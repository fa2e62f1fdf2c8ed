#include "core/print/pdf_table.h"

#include <QPainter>

namespace quillora::print {
namespace {

constexpr double epsilon = 1e-6;

// What every piece of one table shares: its cells and, per width, the column widths and row heights.
struct TableData {
    QList<TableColumnSpec> columns;
    QList<Block> header;
    QList<QList<Block>> rows;
    TableStyle style;

    mutable double measuredWidth = -1;
    mutable QList<double> columnWidths;
    mutable double headerHeight = 0;
    mutable QList<double> rowHeights;

    void measure(const LayoutContext& context, double width) const
    {
        if (measuredWidth == width)
            return;
        QList<Width> specs;
        for (const TableColumnSpec& column : columns)
            specs.append(column.width);
        columnWidths = resolveWidths(specs, {}, width);
        headerHeight = header.isEmpty() ? 0 : rowHeight(context, header);
        rowHeights.clear();
        rowHeights.reserve(rows.size());
        for (const QList<Block>& cells : rows)
            rowHeights.append(rowHeight(context, cells));
        measuredWidth = width;
    }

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
        QList<double> lines {y};
        if (!data.header.isEmpty()) {
            if (data.style.headerFill.isValid())
                painter.fillRect(
                    context.toDevice(QRectF(rect.left(), y, rect.width(), data.headerHeight)), data.style.headerFill);
            paintCells(context, data.header, rect.left(), y, data.headerHeight);
            y += data.headerHeight;
            lines.append(y);
        }
        for (qsizetype i = m_first; i < m_last; ++i) {
            paintCells(context, data.rows[i], rect.left(), y, data.rowHeights[i]);
            y += data.rowHeights[i];
            lines.append(y);
        }
        paintLines(context, rect, lines);
    }

    std::optional<BlockSplit> split(
        const LayoutContext& context, double width, double available, bool force) const override
    {
        m_data->measure(context, width);
        double used = m_data->headerHeight;
        qsizetype end = m_first;
        while (end < m_last && used + m_data->rowHeights[end] <= available + epsilon)
            used += m_data->rowHeights[end++];
        if (end == m_first && force)
            end = m_first + 1; // a row taller than a page: clipped
        if (end == m_first || end >= m_last)
            return std::nullopt;
        return BlockSplit {
            std::make_shared<TableBlock>(m_data, m_first, end), std::make_shared<TableBlock>(m_data, end, m_last)};
    }

private:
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
                context.painter.save();
                context.painter.setClipRect(context.toDevice(QRectF(x, top, w, height)), Qt::IntersectClip);
                cells[i]->paint(context, QRectF(x + pad, top + (height - h) / 2, inner, h));
                context.painter.restore();
            }
            x += w;
        }
    }

    void paintLines(PaintContext& context, const QRectF& rect, const QList<double>& rows) const
    {
        const TableData& data = *m_data;
        if (data.style.borderWidth <= 0)
            return;
        QPainter& painter = context.painter;
        const double k = context.layout.scale;
        painter.save();
        QPen pen(data.style.borderColor, data.style.borderWidth * k);
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        const double top = rows.front();
        const double bottom = rows.back();
        for (const double y : rows)
            painter.drawLine(QPointF(rect.left() * k, y * k), QPointF(rect.right() * k, y * k));
        double x = rect.left();
        painter.drawLine(QPointF(x * k, top * k), QPointF(x * k, bottom * k));
        for (const double w : data.columnWidths) {
            x += w;
            painter.drawLine(QPointF(x * k, top * k), QPointF(x * k, bottom * k));
        }
        painter.restore();
    }

    std::shared_ptr<const TableData> m_data;
    qsizetype m_first;
    qsizetype m_last;
};

} // namespace

Block table(QList<TableColumnSpec> columns, QList<Block> header, QList<QList<Block>> rows, TableStyle style)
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
