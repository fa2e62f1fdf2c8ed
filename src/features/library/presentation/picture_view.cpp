/*
 * Paints one image from two values, a zoom factor and a pan offset in widget pixels from the
 * centre. Wheel and drag events change them and ask for a repaint, and fittedRect turns them into
 * the target rectangle.
 */
#include "features/library/presentation/picture_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace quillora::library {

PictureView::PictureView(QImage image, QWidget* parent)
    : QWidget(parent)
    , m_image(std::move(image))
{
    setObjectName(QStringLiteral("library-picture"));
    setMinimumSize(80, 80);
}

QRectF PictureView::fittedRect() const
{
    if (m_image.isNull())
        return {};
    QSizeF size = m_image.size();
    size.scale(QSizeF(width(), height()), Qt::KeepAspectRatio);
    size *= m_zoom;
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + m_pan;
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

void PictureView::zoomTo(double zoom, QPointF about)
{
    const double next = std::clamp(zoom, 1.0, 8.0);
    // In a box 200 wide, going from zoom 1 to 2 about x = 150 gives a pan of (0 + 100 - 150) * 2 +
    // 150 - 100 = -50. The picture's centre moves to 50, and the point once 50 right of it is now
    // 100 right, again at 150.
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0);
    // The point under `about` stays under it.
    m_pan = (m_pan + centre - about) * (next / m_zoom) + about - centre;
    // Set after the pan, whose formula needs the old zoom.
    m_zoom = next;
    if (m_zoom == 1)
        m_pan = {};
    update();
}

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fittedRect(), m_image);
}

void PictureView::wheelEvent(QWheelEvent* event)
{
    const double steps = event->angleDelta().y() / 120.0;
    zoomTo(m_zoom * (steps > 0 ? 1.25 : 0.8), event->position());
    event->accept();
}

void PictureView::mousePressEvent(QMouseEvent* event)
{
    m_lastAt = event->position();
}

void PictureView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_zoom <= 1)
        return;
    m_pan += event->position() - m_lastAt;
    m_lastAt = event->position();
    update();
}

} // namespace quillora::library
