/*
 * Supplies control sizes by theme mode and compactness, picks a density from window width, and
 * holds the system text scale. The scale is stored as given; limits are applied only by
 * limitTextScale.
 */
#include "core/theme/metrics.h"

#include <QWidget>

#include <algorithm>

namespace quillora::theme {

ComponentMetrics ComponentMetrics::of(ThemeMode mode, bool compact)
{
    const bool dark = mode == ThemeMode::dark;
    const auto pick = [compact](double compactValue, double value) { return compact ? compactValue : value; };
    // Zeroes the numbers and leaves the optional fields empty, so chip paddings have no value
    // unless compact sets them.
    ComponentMetrics m {};
    m.appBarIconSize = pick(22, 24);
    m.appBarTitleSize = pick(16, 18);
    m.cardRadius = 16;
    m.cardBorderWidth = dark ? 1.0 : 0.6;
    m.cardElevation = dark ? 0 : 3;
    m.inputPadding = pick(12, 16);
    m.inputRadius = 12;
    m.inputFocusBorderWidth = 1.6;
    m.hintSize = compact ? std::optional(14.0) : std::nullopt;
    m.buttonMinHeight = pick(48, 52);
    m.buttonPaddingH = pick(16, 24);
    m.buttonRadius = 12;
    m.buttonTextSize = pick(14, 15);
    // Text buttons go the other way from filled ones: taller and wider-padded when compact.
    m.textButtonMinHeight = pick(48, 40);
    m.textButtonPaddingH = pick(16, 8);
    m.chipRadius = 8;
    m.chipTextSize = pick(11.5, 12);
    if (compact) {
        m.chipPaddingH = 6;
        m.chipPaddingV = 2;
    }
    m.dividerSpace = pick(24, 32);
    m.snackBarInset = 16;
    m.snackBarRadius = 12;
    m.navigationIndicatorRadius = 12;
    m.navigationBarLabelSize = 12;
    m.density = compact ? VisualDensity::standard : VisualDensity::comfortable;
    return m;
}

std::optional<VisualDensity> denseOnWide(int windowWidth)
{
    // A width of 600 already counts as wide; 599 gives none.
    return windowWidth >= narrowWidthBelow ? std::optional(VisualDensity::compact) : std::nullopt;
}

std::optional<VisualDensity> denseOnWide(const QWidget* context)
{
    // Measures the top-level window, not the widget itself; context must not be null.
    return denseOnWide(context->window()->width());
}

TextScaleRange textScaleRange(bool narrow)
{
    return {1.0, narrow ? 1.15 : 1.3};
}

double limitTextScale(std::optional<double> systemScale, bool narrow)
{
    const TextScaleRange range = textScaleRange(narrow);
    // A system scale of 2.0 becomes 1.15 when narrow and 1.3 otherwise, and 0.8 becomes 1.0.
    return std::clamp(systemScale.value_or(1.0), range.minimum, range.maximum);
}

namespace {

std::optional<double>& shownTextScale()
{
    static std::optional<double> scale;
    return scale;
}

} // namespace

void setSystemTextScale(std::optional<double> scale)
{
    // Only stores the value; nothing is redrawn from here.
    shownTextScale() = scale;
}

std::optional<double> systemTextScale()
{
    return shownTextScale();
}

} // namespace quillora::theme
