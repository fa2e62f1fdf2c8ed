/*
 * Provides cells as widgets of their own, for places that need a widget and not a cell painted by
 * the table. One kind wraps a plain text in at most two lines and asks its layout for height by
 * width; the other wraps a TableCell and hands measuring and drawing to layoutCell, cellHeight and
 * paintCell. Neither keeps a layout: it is worked out again for each measure and paint, so a new
 * size or font needs no refresh.
 */
#include "core/widgets/table_column.h"

#include "core/theme/typography.h"

#include <QPainter>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace quillora::widgets {
namespace {

// Equal to the limit layoutCell has for a plain text, so that both take the same height.
constexpr int cellLines = 2;

// A text drawn in at most two lines, the last one cut with an ellipsis.
class CellText final : public QWidget {
public:
    CellText(QString text, bool numeric)
        : m_text(std::move(text))
        , m_numeric(numeric)
    {
        setObjectName(u"cellText"_s);
        theme::setTextStyle(this, theme::TextStyle::bodyMedium);
        // Ignored lets the column set the width, however long the text; what is cut can be read in
        // the tooltip.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(m_text);
        setAccessibleName(m_text);
    }
    QString text() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(lines(width).size()) * fontMetrics().height(); }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QStringList shown = lines(width());
        const int lineHeight = fontMetrics().height();
        // Two lines of 16 in a height of 40 start at 4.
        int y = (height() - int(shown.size()) * lineHeight) / 2;
        for (const QString& line : shown) {
            painter.drawText(QRect(0, y, width(), lineHeight),
                (m_numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine, line);
            y += lineHeight;
        }
    }

private:
    // Shared by heightForWidth and paintEvent, so the height asked for matches the lines drawn.
    QStringList lines(int width) const { return cellTextLines(m_text, font(), width, cellLines); }

    QString m_text;
    bool m_numeric;
};

// A painted cell on a widget of its own, at the size of its content.
class PaintedCell final : public QWidget {
public:
    explicit PaintedCell(TableCell cell)
        : m_cell(std::move(cell))
    {
        setObjectName(u"paintedCell"_s);
        setToolTip(m_cell.tip.isEmpty() ? m_cell.text : m_cell.tip);
        setAccessibleName(m_cell.text);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // Wide enough that the text is not cut. A badge with a text 40 wide and 8 of padding on
        // each side comes out 56 wide.
        const CellLayout wide = layoutCell(m_cell, QRect(0, 0, 100000, 0));
        // Rectangles the layout did not set are null, and uniting leaves them out.
        const QRect content = wide.textBox | wide.pill | wide.circle;
        return {content.right() + 1 - qMin(0, content.left()), cellHeight(m_cell, 100000)};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintCell(painter, m_cell, layoutCell(m_cell, rect()));
    }

private:
    TableCell m_cell;
};

} // namespace

// The widget has no parent yet: the caller must give it one or delete it. It holds a copy of the
// cell.
QWidget* makePaintedCell(const TableCell& cell)
{
    return new PaintedCell(cell);
}

QWidget* makeCellText(const QString& text, bool numeric)
{
    return new CellText(text, numeric);
}

} // namespace quillora::widgets
