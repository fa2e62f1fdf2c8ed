#pragma once

#include "core/theme/color_scheme.h"
#include "core/theme/metrics.h"
#include "core/theme/theme_mode.h"
#include "core/theme/typography.h"

#include <QPalette>
#include <QString>

namespace quillora::theme {

// One ready theme: its colours, its control sizes, and what Qt needs to show them.
struct Theme {
    ThemeMode mode = ThemeMode::light;
    bool compact = false;
    ColorScheme colors;
    ComponentMetrics metrics;

    static Theme build(ThemeMode mode, bool compact = false);

    bool isDark() const { return mode == ThemeMode::dark; }
    QColor color(ColorRole role) const { return colors.color(role); }
    QPalette palette() const;
    // The application's style sheet; every colour in it is one of the scheme's roles.
    QString styleSheet() const;
};

// The four themes of the application, built once.
struct QuilloraTheme {
    static const Theme& light();
    static const Theme& dark();
    static const Theme& lightCompact();
    static const Theme& darkCompact();
    static const Theme& of(ThemeMode mode, bool compact = false);
};

// The theme the application shows now (light until applyTheme says otherwise). Widgets that paint
// themselves read their colours here and repaint on the style change that applyTheme causes.
const Theme& currentTheme();
inline QColor themeColor(ColorRole role)
{
    return currentTheme().color(role);
}

// Shows a theme mode in the whole application: palette, style sheet and interface font.
void applyTheme(ThemeMode mode);

// Gives a narrow screen the compact theme of the current mode (or takes it away).
void applyCompactTheme(QWidget* screen, bool compact);

} // namespace quillora::theme
