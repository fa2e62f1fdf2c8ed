#pragma once

#include "core/theme/icon.h"

#include <QGradientStops>
#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillora::widgets {

// The product's dark backdrop: a diagonal gradient, a soft light-indigo glow near the top-right corner and
// a grid of thin lines 44 apart that fades out towards the bottom. The intensity (0 to 1) scales the glow
// and the grid. The child fills the backdrop.
class BrandBackdrop : public QWidget {
    Q_OBJECT
public:
    // Stops of a gradient from the top-left to the bottom-right corner; none: the deep blue default.
    using Gradient = std::optional<QGradientStops>;

    BrandBackdrop(
        QWidget* child, Gradient gradient, theme::Icon::Color gridColor, double intensity, QWidget* parent = nullptr);

    static QGradientStops defaultGradient();

    void setGradient(Gradient gradient);
    void setGridColor(theme::Icon::Color color);
    void setIntensity(double intensity);
    double intensity() const { return m_intensity; }
    // The outline it paints within, for its size (the edges smoothed); none: its whole rectangle.
    using Outline = std::function<QPainterPath(const QSizeF&)>;
    void setOutline(Outline outline);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void markDefaultGradient();

    Gradient m_gradient;
    theme::Icon::Color m_gridColor;
    double m_intensity;
    Outline m_outline;
};

} // namespace quillora::widgets
