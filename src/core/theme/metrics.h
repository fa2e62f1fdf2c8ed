#pragma once

#include "core/theme/theme_mode.h"

#include <QString>

#include <optional>

class QWidget;

namespace quillora::theme {

// How tightly controls are packed: standard on compact themes, comfortable otherwise; screens that want
// denser forms on wide windows ask denseOnWide.
enum class VisualDensity { standard, comfortable, compact };

// Sizes of the themed controls, logical pixels.
struct ComponentMetrics {
    double appBarIconSize;
    double appBarTitleSize;
    double cardRadius;
    double cardBorderWidth;
    double cardElevation;
    double inputPadding;
    double inputRadius;
    double inputFocusBorderWidth;
    std::optional<double> hintSize; // none: the input's own size
    double buttonMinHeight;
    double buttonPaddingH;
    double buttonRadius;
    double buttonTextSize;
    double textButtonMinHeight;
    double textButtonPaddingH;
    double chipRadius;
    double chipTextSize;
    std::optional<double> chipPaddingH, chipPaddingV;
    double dividerSpace;
    double snackBarInset;
    double snackBarRadius;
    double navigationIndicatorRadius;
    double navigationBarLabelSize;
    VisualDensity density;

    static ComponentMetrics of(ThemeMode mode, bool compact);
};

// Windows narrower than this are narrow: compact theme, tighter text scaling, bottom sheets.
inline constexpr int narrowWidthBelow = 600;

// The compact density on windows at least 600 wide; none (the default density) below.
std::optional<VisualDensity> denseOnWide(int windowWidth);
std::optional<VisualDensity> denseOnWide(const QWidget* context);

// The system text scale held within the limits of the window's width: 1.0 to 1.15 when narrow, 1.0 to 1.3
// otherwise; an unknown scale counts as 1.0.
struct TextScaleRange {
    double minimum, maximum;
};
TextScaleRange textScaleRange(bool narrow);
double limitTextScale(std::optional<double> systemScale, bool narrow);

// The system's text scale as the platform gives it (none: unknown). Every theme's text sizes are multiplied by
// it within the limits above; applyTheme shows a change.
void setSystemTextScale(std::optional<double> scale);
std::optional<double> systemTextScale();

} // namespace quillora::theme
