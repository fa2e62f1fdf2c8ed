#include "core/theme/quillora_theme.h"

#include "core/theme/quillora_style.h"

#include <QApplication>
#include <QWidget>

namespace quillora::theme {
namespace {

ThemeMode& shownMode()
{
    static ThemeMode mode = ThemeMode::light;
    return mode;
}

QColor faded(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

Theme Theme::build(ThemeMode mode, bool compact)
{
    return {mode, compact, ColorScheme::forMode(mode), ComponentMetrics::of(mode, compact)};
}

QPalette Theme::palette() const
{
    const ColorScheme& c = colors;
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, const QColor& color) { p.setColor(role, color); };
    set(QPalette::Window, c.background);
    set(QPalette::WindowText, c.onSurface);
    set(QPalette::Base, c.surfaceContainerLow);
    set(QPalette::AlternateBase, c.surfaceContainer);
    set(QPalette::Text, c.onSurface);
    set(QPalette::PlaceholderText, c.onSurfaceVariant);
    set(QPalette::Button, c.surfaceContainerHigh);
    set(QPalette::ButtonText, c.onSurface);
    set(QPalette::BrightText, c.error);
    set(QPalette::Highlight, c.primary);
    set(QPalette::HighlightedText, c.onPrimary);
    set(QPalette::Link, c.primary);
    set(QPalette::LinkVisited, c.primary);
    set(QPalette::ToolTipBase, c.inverseSurface);
    set(QPalette::ToolTipText, c.onInverseSurface);
    set(QPalette::Light, c.surfaceContainerLowest);
    set(QPalette::Midlight, c.surfaceContainerHigh);
    set(QPalette::Mid, c.outline);
    set(QPalette::Dark, c.onSurfaceVariant);
    set(QPalette::Shadow, c.shadow);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, faded(c.onSurface, 0.38));
    return p;
}

const Theme& QuilloraTheme::light()
{
    static const Theme theme = Theme::build(ThemeMode::light);
    return theme;
}

const Theme& QuilloraTheme::dark()
{
    static const Theme theme = Theme::build(ThemeMode::dark);
    return theme;
}

const Theme& QuilloraTheme::lightCompact()
{
    static const Theme theme = Theme::build(ThemeMode::light, true);
    return theme;
}

const Theme& QuilloraTheme::darkCompact()
{
    static const Theme theme = Theme::build(ThemeMode::dark, true);
    return theme;
}

const Theme& QuilloraTheme::of(ThemeMode mode, bool compact)
{
    if (mode == ThemeMode::dark)
        return compact ? darkCompact() : dark();
    return compact ? lightCompact() : light();
}

const Theme& currentTheme()
{
    return QuilloraTheme::of(shownMode());
}

void applyTheme(ThemeMode mode)
{
    shownMode() = mode;
    const Theme& theme = currentTheme();
    QFont font(interfaceFamily);
    font.setPointSizeF(pointsFromPixels(14) * limitTextScale(systemTextScale(), false));
    QApplication::setFont(font);
    // Once, before the first style sheet: the platform style with the theme's check boxes and field hints.
    if (!qobject_cast<QuilloraStyle*>(QApplication::style()) && qApp->styleSheet().isEmpty())
        QApplication::setStyle(new QuilloraStyle);
    QApplication::setPalette(theme.palette());
    qApp->setStyleSheet(theme.styleSheet());
    const QString compactSheet = QuilloraTheme::of(mode, true).styleSheet();
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->property("compactTheme").toBool())
            widget->setStyleSheet(compactSheet);
    }
}

void applyCompactTheme(QWidget* screen, bool compact)
{
    screen->setProperty("compactTheme", compact);
    screen->setStyleSheet(compact ? QuilloraTheme::of(shownMode(), true).styleSheet() : QString());
}

} // namespace quillora::theme
