#include "core/widgets/elevation_shadow.h"

#include "core/theme/icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QRect>

#include <algorithm>

namespace quillora::widgets {

void paintElevationShadow(QPainter& painter, const QRect& box, int radius)
{
    QColor color = theme::resolveColor(theme::ColorRole::shadow);
    // The theme's shadow is a card's; a surface above the scrim casts a deeper one.
    const double peak = std::min(0.6, double(color.alphaF()) * 4);
    const QRectF shown(box);
    QPainterPath outside;
    outside.addRect(shown.adjusted(-elevationShadowReach, -elevationShadowReach, elevationShadowReach,
        elevationShadowReach + elevationShadowReach / 2));
    QPainterPath inner;
    inner.addRoundedRect(shown, radius, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(outside.subtracted(inner));
    painter.setPen(Qt::NoPen);
    // Rings from the box outwards, each a little lighter: together a blur that fades to nothing at the reach.
    const QPointF fall(0, 4);
    for (int step = elevationShadowReach; step > 0; --step) {
        const double share = 1.0 - double(step) / elevationShadowReach;
        color.setAlphaF(float(peak * share * share / elevationShadowReach * 3));
        painter.setBrush(color);
        painter.drawRoundedRect(
            shown.adjusted(-step, -step, step, step).translated(fall), radius + step, radius + step);
    }
    painter.restore();
}

} // namespace quillora::widgets
