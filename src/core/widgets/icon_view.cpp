/*
 * Paints one named icon into a fixed square, resolving its colour at each paint, so a theme role
 * is never stored as a finished colour.
 */
#include "core/widgets/icon_view.h"

#include <QPainter>

#include <cmath>

namespace quillora::widgets {

IconView::IconView(QString name, double size, theme::Icon::Color color, QWidget* parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_size(size)
    , m_color(std::move(color))
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

void IconView::setName(const QString& name)
{
    m_name = name;
    update();
}

void IconView::setColor(theme::Icon::Color color)
{
    m_color = std::move(color);
    update();
}

QSize IconView::sizeHint() const
{
    // Rounds up so a fractional size is not cut: 20.5 gives a 21 by 21 square.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void IconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor color = theme::resolveColor(m_color);
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.38f);
    theme::Icon::paint(painter, rect(), m_name, color);
}

} // namespace quillora::widgets
