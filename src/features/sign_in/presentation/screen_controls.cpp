/*
 * Ties a language menu and a light/dark switch to the application's state in both directions.
 * Watches on the providers push the current values into the widgets, and the widgets' signals go
 * to the providers' notifiers. The signal handlers never set the widgets themselves; a change
 * shows once it comes back through a watch. The constructor wires its own pair, and wire() does
 * the same for widgets placed elsewhere.
 */
#include "features/sign_in/presentation/screen_controls.h"

#include "core/async/run.h"
#include "core/localization/language_providers.h"
#include "core/localization/user_language_controller.h"
#include "core/state/watch.h"
#include "core/theme/theme_mode_controller.h"
#include "core/widgets/language_controls.h"

#include <QHBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::sign_in {

ScreenControls::ScreenControls(bool showCode, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent)
    , m_language(new widgets::LanguageMenuButton(showCode, color, this))
    , m_theme(new widgets::ThemeToggleButton(color, this))
{
    setObjectName(u"screen_controls"_s);
    m_language->setObjectName(u"language_menu"_s);
    m_theme->setObjectName(u"theme_toggle"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_language);
    layout->addWidget(m_theme);

    wire(this, m_language, m_theme);
}

// The watch callbacks hold plain pointers, so both widgets must live as long as `owner`. The
// constructor meets this by making them its children.
void ScreenControls::wire(QObject* owner, widgets::LanguageMenuButton* language, widgets::ThemeToggleButton* theme)
{
    // The user's own choice may be absent and is then passed on as nullopt, while the language in
    // force below is always a definite one.
    state::watch(owner, l10n::userLanguageProvider, [language](const std::optional<l10n::AppLanguage>& choice) {
        language->setExplicitLanguage(choice ? widgets::LanguageChoice(choice->code()) : std::nullopt);
    });
    state::watch(owner, l10n::uiLanguageProvider,
        [language](const l10n::AppLanguage& inForce) { language->setLanguageInForce(inForce.code()); });
    state::watch(owner, theme::themeModeProvider,
        [theme](const theme::ThemeMode& mode) { theme->setDark(mode == theme::ThemeMode::dark); });
    QObject::connect(
        language, &widgets::LanguageMenuButton::languageChosen, owner, [owner](widgets::LanguageChoice choice) {
            // Stays empty when the menu reports no language, so the stored choice is set to none
            // rather than to the language in force.
            std::optional<l10n::AppLanguage> chosen;
            if (choice)
                chosen = l10n::AppLanguage::tryFromCode(*choice);
            async::run(l10n::userLanguageProvider.notifier(state::scopeFor(owner)).set(chosen), u"language choice"_s);
        });
    QObject::connect(theme, &widgets::ThemeToggleButton::toggleRequested, owner,
        [owner] { theme::themeModeProvider.notifier(state::scopeFor(owner)).toggle(); });
}

} // namespace quillora::sign_in
