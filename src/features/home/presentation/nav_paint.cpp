#include "features/home/presentation/nav_paint.h"

#include "core/theme/quillora_theme.h"
#include "features/home/domain/role_sections.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace quillora::home {

QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

void paintCountBadge(QPainter& painter, QPointF anchor, int count)
{
    const QString text = countBadgeText(count);
    if (text.isEmpty())
        return;
    painter.save();
    QFont font = theme::textFont(theme::TextStyle::labelMedium);
    font.setPixelSize(10);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double height = 16;
    const double width = std::max(height, metrics.horizontalAdvance(text) + 8);
    const QRectF pill(anchor.x() - width / 2, anchor.y() - height / 2, width, height);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::themeColor(theme::ColorRole::error));
    painter.drawRoundedRect(pill, height / 2, height / 2);
    painter.setPen(theme::themeColor(theme::ColorRole::onError));
    painter.drawText(pill, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace quillora::home
