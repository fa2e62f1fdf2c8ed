#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

namespace quillora::library {

// A picture fitted inside the box without cropping, centred on black; the wheel zooms about the pointer (up to
// eight times the fitted size) and dragging pans the zoomed picture.
class PictureView final : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QImage image, QWidget* parent = nullptr);

    [[nodiscard]] double zoom() const { return m_zoom; }
    void zoomTo(double zoom, QPointF about);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] QRectF fittedRect() const;

    QImage m_image;
    double m_zoom = 1;
    QPointF m_pan;
    QPointF m_lastAt;
};

} // namespace quillora::library
