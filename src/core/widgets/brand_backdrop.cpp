/*
 * Paints a diagonal gradient, then a glow from the top right, then a fading grid, so that each
 * lies over the one before, with the child widget on top. The setters store a value and ask for a
 * repaint; paintEvent reads the stored values afresh. Whether a gradient was given also sets a
 * dynamic property that style rules can match, so setGradient and the constructor refresh the
 * styling as well.
 */
#include "core/widgets/brand_backdrop.h"

#include "core/theme/brand_colors.h"
#include "core/widgets/kit.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillora::widgets {
namespace {
constexpr int gridStep = 44;
}

BrandBackdrop::BrandBackdrop(
    QWidget* child, Gradient gradient, theme::Icon::Color gridColor, double intensity, QWidget* parent)
    : QWidget(parent)
    , m_gradient(std::move(gradient))
    , m_gridColor(std::move(gridColor))
    , m_intensity(intensity)
{
    setObjectName(QStringLiteral("brandBackdrop"));
    markDefaultGradient();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

QGradientStops BrandBackdrop::defaultGradient()
{
    using namespace theme::brand;
    return {{0.0, QColor::fromRgb(backdropStart)}, {0.5, QColor::fromRgb(backdropMiddle)},
        {1.0, QColor::fromRgb(backdropEnd)}};
}

void BrandBackdrop::setGradient(Gradient gradient)
{
    m_gradient = std::move(gradient);
    markDefaultGradient();
    update();
}

void BrandBackdrop::markDefaultGradient()
{
    // The style sheet gives texts on the deep blue default their own light colours.
    setProperty("brandBackdrop", m_gradient ? QString() : QStringLiteral("dark"));
    // Qt does not match property rules again by itself when a dynamic property changes. The search
    // is recursive because the texts may sit at any depth below the backdrop.
    repolish(this);
    for (QWidget* child : findChildren<QWidget*>())
        repolish(child);
}

void BrandBackdrop::setGridColor(theme::Icon::Color color)
{
    m_gridColor = std::move(color);
    update();
}

void BrandBackdrop::setIntensity(double intensity)
{
    m_intensity = intensity;
    update();
}

void BrandBackdrop::setOutline(Outline outline)
{
    m_outline = std::move(outline);
    update();
}

void BrandBackdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_outline) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(m_outline(size()));
        // Smoothing is on only while the clip is set; the grid lines below are drawn without it
        // and stay crisp.
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    const QRectF area = rect();
    const double w = area.width();
    const double h = area.height();

    QLinearGradient fill(area.topLeft(), area.bottomRight());
    fill.setStops(m_gradient.value_or(defaultGradient()));
    painter.fillRect(area, fill);

    QRadialGradient glow(QPointF(0.92 * w, 0), 0.8 * qMax(w, h));
    QColor glowColor = QColor::fromRgb(theme::brand::glow);
    glowColor.setAlphaF(float(qBound(0.0, 0.36 * m_intensity, 1.0)));
    glow.setColorAt(0, glowColor);
    // The same colour at zero alpha, so the glow thins out without shifting towards another hue.
    glowColor.setAlpha(0);
    glow.setColorAt(1, glowColor);
    painter.fillRect(area, glow);

    // Row by row from the top, each row's lines fainter than the last.
    const QColor grid = theme::resolveColor(m_gridColor);
    for (int y = 0; y < h; y += gridStep) {
        QColor line = grid;
        // For an opaque grid colour, intensity 0.9 and height 330, the row at 44 gets 0.06 * 0.9 *
        // (1 - 44 / 330), about 0.047 alpha. The vertical pieces below reuse this pen, so they
        // fade in steps of one row.
        line.setAlphaF(float(grid.alphaF() * 0.06 * m_intensity * qBound(0.0, 1.0 - y / h, 1.0)));
        painter.setPen(QPen(line, 1));
        painter.drawLine(QPointF(0, y), QPointF(w, y));
        for (int x = 0; x < w; x += gridStep)
            painter.drawLine(QPointF(x, y), QPointF(x, y + gridStep));
    }
}

} // namespace quillora::widgets
