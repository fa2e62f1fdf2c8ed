#pragma once

#include "core/theme/color_scheme.h"

#include <QFont>
#include <QLatin1StringView>

#include <optional>
#include <span>

class QWidget;

namespace quillora::theme {

enum class TextStyle {
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
};

// Sizes are logical pixels; the compact size applies on narrow windows.
struct TextStyleSpec {
    TextStyle style;
    QLatin1StringView name;
    double size;
    double compactSize;
    double letterSpacing; // logical pixels, 0 for the font's own
    int weight;
    std::optional<ColorRole> color; // none: the colour of the surrounding text
};
std::span<const TextStyleSpec> textStyles();
const TextStyleSpec& textStyleSpec(TextStyle style);

inline const QString interfaceFamily = QStringLiteral("Inter");
inline const QString monospaceFamily = QStringLiteral("monospace");

// Logical pixels as the points Qt's fonts and style sheets take (96 logical dots per inch).
constexpr double pointsFromPixels(double pixels)
{
    return pixels * 0.75;
}

QFont textFont(TextStyle style, bool compact = false);
// A small monospace font for technical details and addresses.
QFont monospaceFont(double pixelSize = 12);

// Gives a widget a text style: its font now, and the style sheet's colour and compact size through the
// "textStyle" property.
void setTextStyle(QWidget* widget, TextStyle style);

} // namespace quillora::theme
