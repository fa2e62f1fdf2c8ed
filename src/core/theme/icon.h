#pragma once

#include "core/theme/color_scheme.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <optional>
#include <variant>

class QPainter;
class QRectF;

namespace quillora::theme {

// Material Icons by ligature name ("home", "explore_off"): the icon font turns the name into one glyph.
// Colours are a theme role (followed when the theme changes) or a fixed colour given by the caller.
class Icon {
public:
    using Color = std::variant<ColorRole, QColor>;

    static QString fontFamily();
    // True when the icon font is loaded and draws the name as a single glyph.
    static bool exists(const QString& name);

    static QFont font(double pixelSize);
    static void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);
    static QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1.0);
    // An icon that draws itself at any size; disabled states are drawn at 38 % opacity.
    static QIcon icon(const QString& name, Color color = ColorRole::onSurfaceVariant);
};

QColor resolveColor(const Icon::Color& color);

} // namespace quillora::theme
