#include "app/root/desktop_menu_bar.h"

#include "app/routes/app_routes.h"
#include "app/routes/sign_in_status.h"
#include "core/async/run.h"
#include "core/localization/app_language.h"
#include "core/localization/language_providers.h"
#include "core/localization/user_language_controller.h"
#include "core/state/watch.h"
#include "core/theme/theme_mode_controller.h"
#include "core/widgets/leave_guard.h"
#include "features/legal/domain/legal_document.h"
#include "l10n/catalogues.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::app {

DesktopMenuBar::DesktopMenuBar(QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_bar(new QMenuBar(this))
{
    m_bar->setNativeMenuBar(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    if (child)
        column->addWidget(child, 1);
    state::watch(this, l10n::uiLocaleProvider, [this](const QLocale& locale) {
        m_locale = locale;
        rebuild();
    });
    state::watch(this, routes::signInStatusProvider, [this](const routes::SignInStatus& status) {
        m_signedIn = status == routes::SignInStatus::signedIn;
        rebuild();
    });
}

void DesktopMenuBar::rebuild()
{
    const auto texts = l10n::lookupAppLocalizations(m_locale);
    state::ProviderScope& scope = state::scopeFor(this);
    for (QAction* action : actions())
        removeAction(action);
    m_bar->clear();
    // The menus go once the event that rebuilt them is over: that event may be a key press or a click inside one
    // of them (its "Sign out" or a language), which Qt goes on handling after the action has run.
    for (QMenu* old : m_bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }

    QMenu* file = m_bar->addMenu(texts->menuFile());
    if (m_signedIn) {
        file->addAction(texts->menuSignOut(), this, [this, &scope] {
            widgets::leaveWhenAgreed(this, [&scope] {
                if (const auto signOut = scope.read(routes::signOutActionProvider))
                    signOut();
            });
        });
    }
    // Leaving the screen shown (signing out, quitting, a legal page in its place) asks a page with unsaved work.
    QAction* quit = file->addAction(
        texts->menuQuit(), this, [this] { widgets::leaveWhenAgreed(this, [] { QCoreApplication::quit(); }); });
    quit->setShortcuts(QKeySequence::Quit);

    QMenu* view = m_bar->addMenu(texts->menuView());
    QAction* toggle = view->addAction(
        texts->menuToggleTheme(), this, [&scope] { theme::themeModeProvider.notifier(scope).toggle(); });
    toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    toggle->setShortcutContext(Qt::WindowShortcut);
    for (const auto value : l10n::AppLanguage::values) {
        const l10n::AppLanguage language(value);
        view->addAction(language.ownName(), this, [&scope, language] {
            async::run(l10n::userLanguageProvider.notifier(scope).set(language), u"language"_s);
        });
    }

    QMenu* help = m_bar->addMenu(texts->menuHelp());
    const std::pair<QString, legal::LegalDocumentKind> documents[]
        = {{texts->menuPrivacyPolicy(), legal::LegalDocumentKind::privacy},
            {texts->menuTerms(), legal::LegalDocumentKind::terms},
            {texts->menuDataCollection(), legal::LegalDocumentKind::dataCollection}};
    for (const auto& [label, kind] : documents) {
        help->addAction(label, this, [this, &scope, code = legal::legalDocumentCode(kind)] {
            widgets::leaveWhenAgreed(this, [&scope, code] {
                if (const auto router = scope.read(routes::routerProvider))
                    router->go(u"/legal/"_s + code);
            });
        });
    }
    // Shortcuts of actions in closed menus only fire when the actions belong to a visible widget.
    for (QAction* action : file->actions() + view->actions())
        if (!action->shortcut().isEmpty())
            addAction(action);
}

} // namespace quillora::app
