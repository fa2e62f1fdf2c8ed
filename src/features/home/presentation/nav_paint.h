#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

class QPainter;

namespace quillora::home {

// The count badge of a navigation icon, centred on `anchor` (the icon's top right corner); nothing below 1.
void paintCountBadge(QPainter& painter, QPointF anchor, int count);

// A colour at a share of its opacity.
QColor withAlpha(QColor color, double opacity);

} // namespace quillora::home
