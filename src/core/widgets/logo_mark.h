#pragma once

#include <QImage>
#include <QWidget>

class QPainter;

namespace quillora::widgets {

// The product's logo mark: a graduation cap on a rounded square that runs from the theme's primary colour
// to deep indigo, with a soft shadow in the primary colour. The widget leaves room around the square for
// the shadow (shadowMargin); the square itself is `markSize` wide.
class LogoMark : public QWidget {
    Q_OBJECT
public:
    explicit LogoMark(double markSize, QWidget* parent = nullptr);

    double markSize() const { return m_size; }
    static int shadowMargin(double markSize);
    // The square inside the widget.
    QRectF markRect() const;

    // Drawing scale and opacity around the square's centre, for the pulses that animate the mark.
    void setPaintScale(double scale);
    void setPaintOpacity(double opacity);
    double paintScale() const { return m_scale; }
    double paintOpacity() const { return m_opacity; }

    QSize sizeHint() const override;

    // The mark with its shadow, in a square of the painter's coordinates.
    static void paint(QPainter& painter, const QRectF& square);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
    double m_scale = 1.0;
    double m_opacity = 1.0;
};

} // namespace quillora::widgets
