/*
 * Places items from left to right and starts a new line when the next one does not fit. One
 * routine, arrange(), serves both measuring and placing, so the height reported for a width
 * matches the geometry set later.
 */
#include "core/widgets/wrap_layout.h"

#include <QWidget>

namespace quillora::widgets {

WrapLayout::WrapLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing, Qt::Alignment lineAlignment)
    : QLayout(parent)
    , m_horizontalSpacing(horizontalSpacing)
    , m_verticalSpacing(verticalSpacing)
    , m_lineAlignment(lineAlignment)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout()
{
    // The layout owns its items, and QLayout leaves deleting them to the subclass.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* WrapLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int WrapLayout::heightForWidth(int width) const
{
    // Measures only; the height of 0 is harmless because arrange() reads just the position and
    // width.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrapLayout::minimumSize() const
{
    QSize size;
    // The widest single item sets the least width, since each item can have a line to itself.
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrapLayout::sizeHint() const
{
    // All items on one line.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? m_horizontalSpacing : 0) + item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void WrapLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<QLayoutItem*> line;
    int lineWidth = 0;
    int lineHeight = 0;
    int y = area.y();
    const auto place = [&] {
        if (apply) {
            // QRect::right() is the last pixel inside, hence the + 1.
            int x = m_lineAlignment & Qt::AlignRight ? area.right() + 1 - lineWidth : area.x();
            for (QLayoutItem* item : line) {
                const QSize hint = item->sizeHint();
                item->setGeometry(QRect(QPoint(x, y + (lineHeight - hint.height()) / 2), hint));
                x += hint.width() + m_horizontalSpacing;
            }
        }
        y += lineHeight + m_verticalSpacing;
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        const int needed = line.isEmpty() ? hint.width() : lineWidth + m_horizontalSpacing + hint.width();
        // An item wider than the area still goes on a line of its own, as an empty line never
        // wraps. In a width of 100 with spacing 8, items 40 wide reach 40, then 88; the third
        // would need 136 and wraps.
        if (!line.isEmpty() && needed > area.width()) {
            place();
            line.clear();
            lineWidth = 0;
            lineHeight = 0;
        }
        lineWidth = line.isEmpty() ? hint.width() : lineWidth + m_horizontalSpacing + hint.width();
        lineHeight = qMax(lineHeight, hint.height());
        line.append(item);
    }
    if (!line.isEmpty())
        place();
    const int used = y == area.y() ? 0 : y - area.y() - m_verticalSpacing;
    const QMargins m = contentsMargins();
    return used + m.top() + m.bottom();
}

} // namespace quillora::widgets
