/*
 * Shows one child widget in a box of fixed size and lets the reader enlarge and move it. Pinches,
 * touch pad zooms and Ctrl with the wheel end in zoomTo, drags in panBy, and both finish in place,
 * which holds the offset within bounds and moves the child. The event filter sees the child's
 * mouse events first: a press is withheld until the pointer either travels far enough to drag or
 * is released, when it is replayed as a tap.
 */
#include "core/widgets/zoom_viewer.h"

#include <QApplication>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPinchGesture>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quillora::widgets {

namespace {

// How much one notch of the wheel (120 eighths of a degree) zooms with Ctrl held.
constexpr double zoomPerNotch = 1.2;

} // namespace

ZoomViewer::ZoomViewer(QWidget* content, std::function<void(double zoom)> drawAt, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_drawAt(std::move(drawAt))
{
    content->setParent(this);
    content->move(0, 0);
    // Changing a widget's parent hides it, so it has to be shown again.
    content->show();
    content->installEventFilter(this);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
}

void ZoomViewer::setFittedSize(QSize size)
{
    m_fitted = size;
    setFixedSize(size);
    // Drawing comes before place, because it resizes the content and place reads that size.
    if (m_drawAt)
        m_drawAt(m_zoom);
    place();
}

void ZoomViewer::zoomTo(double zoom, QPointF about)
{
    zoom = std::clamp(zoom, 1.0, maxZoom);
    // The content's point under `about`, at the fitted size, stays under it.
    const QPointF point = (about - QPointF(m_offset)) / m_zoom;
    // The old zoom is needed to find the point, so it is replaced only now. From zoom 1 and offset
    // (0, 0), zooming to 2 about (100, 50) gives the offset (-100, -50).
    m_zoom = zoom;
    if (m_drawAt)
        m_drawAt(m_zoom);
    m_offset = (about - point * m_zoom).toPoint();
    place();
}

void ZoomViewer::panBy(QPoint delta)
{
    m_offset += delta;
    place();
}

void ZoomViewer::place()
{
    if (!m_content)
        return;
    // The zoomed content always covers the box: it moves no further than its edges.
    const QSize room = m_content->size() - size();
    // Content 800 wide in a box of 400 may lie between -400 and 0. Content smaller than the box
    // has no room, and the max with 0 keeps the lower bound from passing the upper one.
    m_offset.setX(std::clamp(m_offset.x(), -std::max(0, room.width()), 0));
    m_offset.setY(std::clamp(m_offset.y(), -std::max(0, room.height()), 0));
    m_content->move(m_offset);
}

void ZoomViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

bool ZoomViewer::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::NativeGesture: {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() != Qt::ZoomNativeGesture)
            break;
        // The value is a relative change: 0.1 takes zoom 2 to 2.2.
        zoomTo(m_zoom * (1 + gesture->value()), gesture->position());
        return true;
    }
    case QEvent::Gesture:
        return pinch(static_cast<QGestureEvent*>(event));
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier))
            break; // the page around scrolls
        zoomTo(m_zoom * std::pow(zoomPerNotch, wheel->angleDelta().y() / 120.0), wheel->position());
        wheel->accept();
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

bool ZoomViewer::pinch(QGestureEvent* event)
{
    auto* gesture = static_cast<QPinchGesture*>(event->gesture(Qt::PinchGesture));
    if (!gesture)
        return QWidget::event(event);
    // The total scale factor counts from the start of the gesture, so it multiplies the zoom held
    // then; multiplying the current zoom would compound it at each update.
    if (gesture->state() == Qt::GestureStarted)
        m_pinchStart = m_zoom;
    const QPointF centre = mapFromGlobal(gesture->centerPoint());
    zoomTo(m_pinchStart * gesture->totalScaleFactor(), centre);
    panBy((gesture->centerPoint() - gesture->lastCenterPoint()).toPoint());
    event->accept(gesture);
    return true;
}

bool ZoomViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::Wheel) {
        // Ctrl and the wheel over the content zoom about the pointer before the content sees the wheel.
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // Two notches up (240) multiply the zoom by 1.44, one down divides it by 1.2. The
            // position is in the content's coordinates and zoomTo wants the box's.
            zoomTo(m_zoom * std::pow(zoomPerNotch, wheel->angleDelta().y() / 120.0),
                m_content->mapTo(this, wheel->position()));
            wheel->accept();
            return true;
        }
    }
    // The replayed press and release pass through this filter too; without the flag they would be
    // held back again and the content would not hear the tap.
    if (watched == m_content && !m_replaying && followMouse(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool ZoomViewer::followMouse(QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Global coordinates stay steady while the content moves under the pointer; local ones would
    // shift with each pan.
    const QPoint at = mouse->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressed = true;
        m_dragging = false;
        m_pressAt = m_lastAt = at;
        return true;
    }
    if (!m_pressed)
        return false;
    if (type == QEvent::MouseMove) {
        // Once a drag has begun it stays one until the release, even if the pointer returns to
        // where it was pressed.
        if (!m_dragging && (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance())
            m_dragging = true;
        if (m_dragging)
            panBy(at - m_lastAt);
        // Updated before the threshold is reached as well, so the first pan covers just the latest
        // step and the content does not jump.
        m_lastAt = at;
        return true;
    }
    m_pressed = false;
    if (!m_dragging && m_content) {
        // A tap: the content hears the press it was held back from, where it was made, and its release.
        const QPointF local = m_content->mapFromGlobal(QPointF(m_pressAt));
        QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(m_pressAt), Qt::LeftButton, Qt::LeftButton,
            mouse->modifiers(), mouse->pointingDevice());
        QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(m_pressAt), Qt::LeftButton, Qt::NoButton,
            mouse->modifiers(), mouse->pointingDevice());
        m_replaying = true;
        QCoreApplication::sendEvent(m_content, &press);
        // Handling the press may delete the content, which clears the QPointer.
        if (m_content)
            QCoreApplication::sendEvent(m_content, &release);
        m_replaying = false;
    }
    return true;
}

} // namespace quillora::widgets
