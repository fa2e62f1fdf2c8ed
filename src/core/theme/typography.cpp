/*
 * Turns the table of text styles into fonts and applies them to widgets. textStyles() holds one
 * row per style, textStyleSpec() picks a row, and textFont() builds the font that setTextStyle()
 * puts on a widget. Sizes stay in logical pixels until a font is made, when they become points.
 */
#include "core/theme/typography.h"

#include "core/theme/metrics.h"

#include <QStyle>
#include <QWidget>

#include <array>

using namespace Qt::StringLiterals;

namespace quillora::theme {

std::span<const TextStyleSpec> textStyles()
{
    using T = TextStyle;
    constexpr auto onSurface = ColorRole::onSurface;
    constexpr auto muted = ColorRole::onSurfaceVariant;
    static const std::array styles {
        TextStyleSpec {T::displaySmall, "displaySmall"_L1, 36, 28.8, -1.0, 700, std::nullopt},
        TextStyleSpec {T::headlineLarge, "headlineLarge"_L1, 32, 26.24, -0.8, 700, onSurface},
        TextStyleSpec {T::headlineMedium, "headlineMedium"_L1, 28, 23.52, -0.6, 700, onSurface},
        TextStyleSpec {T::headlineSmall, "headlineSmall"_L1, 24, 20.64, -0.4, 700, onSurface},
        TextStyleSpec {T::titleLarge, "titleLarge"_L1, 22, 19.8, -0.2, 600, onSurface},
        TextStyleSpec {T::titleMedium, "titleMedium"_L1, 16, 15.36, 0, 600, onSurface},
        TextStyleSpec {T::titleSmall, "titleSmall"_L1, 14, 13.44, 0, 600, onSurface},
        TextStyleSpec {T::bodyLarge, "bodyLarge"_L1, 16, 15.36, 0, 400, onSurface},
        TextStyleSpec {T::bodyMedium, "bodyMedium"_L1, 14, 14, 0, 400, onSurface},
        TextStyleSpec {T::bodySmall, "bodySmall"_L1, 12, 12, 0, 400, muted},
        TextStyleSpec {T::labelLarge, "labelLarge"_L1, 14, 14, 0, 600, std::nullopt},
        TextStyleSpec {T::labelMedium, "labelMedium"_L1, 12, 12, 0.3, 600, muted},
    };
    return styles;
}

const TextStyleSpec& textStyleSpec(TextStyle style)
{
    // The enum value is the array index, so rows must stay in the order TextStyle declares them.
    return textStyles()[std::size_t(style)];
}

QFont textFont(TextStyle style, bool compact)
{
    const TextStyleSpec& spec = textStyleSpec(style);
    QFont font(interfaceFamily);
    // The user's text scale multiplies the converted size: bodyLarge, 16 pixels, is 12 points at
    // scale 1 and 15 at 1.25.
    font.setPointSizeF(
        pointsFromPixels(compact ? spec.compactSize : spec.size) * limitTextScale(systemTextScale(), compact));
    font.setWeight(QFont::Weight(spec.weight));
    if (spec.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spec.letterSpacing);
    return font;
}

QFont monospaceFont(double pixelSize)
{
    QFont font(monospaceFamily);
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(pointsFromPixels(pixelSize));
    return font;
}

void setTextStyle(QWidget* widget, TextStyle style)
{
    widget->setFont(textFont(style));
    // Style sheet selectors on a property are matched when the widget is polished. One already
    // polished must go through it again; one not yet polished picks the name up on its first
    // polish.
    widget->setProperty("textStyle", QString(textStyleSpec(style).name));
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}

} // namespace quillora::theme
