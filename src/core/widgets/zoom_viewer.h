#pragma once

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

class QGestureEvent;

namespace quillora::widgets {

// A box that shows one widget at the zoom the reader chooses, as on a phone: a pinch (two fingers on a touch screen,
// the zoom gesture of a touch pad, or Ctrl and the wheel) zooms about the point between the fingers, from the fitted
// size up to `maxZoom` times it; dragging pans the zoomed content inside the box. The box keeps the fitted size, so
// that what lies around it does not move; a tap that is no drag reaches the content where it was made.
class ZoomViewer : public QWidget {
    Q_OBJECT
public:
    // `drawAt` has the content draw itself at a zoom (1: the fitted size) and sizes it to match.
    ZoomViewer(QWidget* content, std::function<void(double zoom)> drawAt, QWidget* parent = nullptr);

    static constexpr double maxZoom = 4;

    [[nodiscard]] double zoom() const { return m_zoom; }
    // Zooms to `zoom` (held between 1 and maxZoom), keeping the content's point under `about` (in the box) there.
    void zoomTo(double zoom, QPointF about);
    // The box's size: the content's at zoom 1; the content is drawn again at the current zoom.
    void setFittedSize(QSize size);
    // Where the content's top-left corner lies in the box (0, 0 or to the left and above).
    [[nodiscard]] QPoint offset() const { return m_offset; }

    [[nodiscard]] QSize sizeHint() const override { return m_fitted; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void panBy(QPoint delta);
    void place();
    bool pinch(QGestureEvent* event);
    // A press on the content is held back until it is known to be a tap (released where it began) or a drag.
    bool followMouse(QEvent* event);

    QPointer<QWidget> m_content;
    std::function<void(double)> m_drawAt;
    QSize m_fitted;
    double m_zoom = 1;
    double m_pinchStart = 1;
    QPoint m_offset;
    QPoint m_pressAt;
    QPoint m_lastAt;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_replaying = false;
};

} // namespace quillora::widgets
