/*
 * Builds the root widget and keeps its look in step with the theme mode, the window's width and
 * the interface language. Page changes, resizes and theme changes all lead to applyCompact, which
 * styles the page now shown and the menu bar's font.
 */
#include "app/root/quillora_app.h"

#include "app/root/desktop_menu_bar.h"
#include "app/routes/app_routes.h"
#include "core/localization/language_providers.h"
#include "core/router/router_view.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/theme/theme_mode_controller.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/leave_guard.h"
#include "core/widgets/wheel_guard.h"
#include "l10n/catalogues.h"

#include <QApplication>
#include <QMenuBar>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::app {

QuilloraApp::QuilloraApp(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"quillora_app"_s);
    setWindowTitle(u"Quillora"_s);
    widgets::guardWheelWithoutFocus();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    state::ProviderScope& scope = state::scopeFor(this);
    const auto router = scope.read(routes::routerProvider);
    m_view = new router::RouterView(*router);
    m_menu = new DesktopMenuBar(m_view, this);
    // Only the menu widget is added here: it has already placed the router's view below its bar in
    // its own layout.
    layout->addWidget(m_menu);
    // The compact theme is set on one page at a time, so a page that has just come up needs it
    // applied.
    connect(m_view, &router::RouterView::currentPageChanged, this, [this] { applyCompact(); });
    // Closing the window asks a page with unsaved work first.
    widgets::askBeforeClosing(this);

    state::watch(this, theme::themeModeProvider, [this](const theme::ThemeMode& mode) {
        theme::applyTheme(mode);
        m_compact = false;
        applyCompact();
    });
    // The screen kit's own texts (buttons, sheets, banners) follow the interface language.
    state::watch(this, l10n::uiLocaleProvider, [](const QLocale& locale) {
        // Affects QLocale objects made without a locale from now on; existing ones keep theirs.
        QLocale::setDefault(locale);
        widgets::setUiTexts(l10n::lookupAppLocalizations(locale));
    });
}

void QuilloraApp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyCompact();
}

// Uses m_menu without a check, so the constructor creates it before it connects anything that
// leads here.
void QuilloraApp::applyCompact()
{
    // A width of 599 is compact, 600 is not.
    const bool compact = width() < wideFrom;
    if (QWidget* page = m_view ? m_view->currentPage() : nullptr)
        theme::applyCompactTheme(page, compact);
    // The menu bar's text follows the screen's text scale limit.
    QFont menuFont = QApplication::font();
    menuFont.setPointSizeF(theme::pointsFromPixels(14) * theme::limitTextScale(theme::systemTextScale(), compact));
    m_menu->menuBar()->setFont(menuFont);
    m_compact = compact;
}

} // namespace quillora::app
