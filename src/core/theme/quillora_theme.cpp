#include "core/theme/quillora_theme.h"

#include "core/theme/quillora_style.h"

#include "core/theme/tones.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace quillora::theme {
namespace {

ThemeMode& shownMode()
{
    static ThemeMode mode = ThemeMode::light;
    return mode;
}

// Set on the windows that hold the theme's style sheet.
constexpr char kWindowSheet[] = "quilloraWindowSheet";

// The system's print dialogs keep the platform's own look.
bool keepsPlatformLook(const QWidget* window)
{
    return window->inherits("QAbstractPrintDialog") || window->inherits("QPageSetupDialog")
        || window->inherits("QPrintPreviewDialog");
}

// The style sheet of the theme shown, made again by each applyTheme (it follows the system's text scale too).
QString& shownSheet()
{
    static QString sheet;
    return sheet;
}

void giveWindowSheet(QWidget* window)
{
    window->setProperty(kWindowSheet, true);
    window->setStyleSheet(shownSheet());
}

// The theme's style sheet is held by the program's windows, not by the application, so that a window of the
// system (the print dialog) keeps its own look: each window without a parent takes it as it is first polished,
// and a widget made on its own and then placed in a window gives it back, to take its window's.
class WindowSheets final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Polish && type != QEvent::ParentChange) || !object->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(object);
        if (type == QEvent::Polish) {
            if (!widget->parentWidget() && widget->styleSheet().isEmpty() && !keepsPlatformLook(widget))
                giveWindowSheet(widget);
        } else if (widget->parentWidget() && widget->property(kWindowSheet).toBool()) {
            widget->setProperty(kWindowSheet, QVariant());
            widget->setStyleSheet(QString());
        }
        return false;
    }
};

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
        p.setColor(QPalette::Disabled, role, withAlpha(c.onSurface, 0.38));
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
    // Once: the platform style with the theme's check boxes and field hints, and the windows' style sheets.
    static QObject* const windowSheets = [] {
        if (!qobject_cast<QuilloraStyle*>(QApplication::style()))
            QApplication::setStyle(new QuilloraStyle);
        auto* sheets = new WindowSheets(qApp);
        qApp->installEventFilter(sheets);
        return sheets;
    }();
    Q_UNUSED(windowSheets);
    QApplication::setPalette(theme.palette());
    shownSheet() = theme.styleSheet();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const bool held = window->property(kWindowSheet).toBool();
        if (!window->parentWidget() && (held || window->styleSheet().isEmpty()) && !keepsPlatformLook(window))
            giveWindowSheet(window);
    }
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
