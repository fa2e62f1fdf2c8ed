/*
 * Puts a language menu and a theme toggle side by side and ties both to the application's shared
 * state. The watches write the current language and theme into the buttons, while a click goes to
 * the provider's notifier and does not touch the button here. A new value therefore comes back to
 * the button through its watch.
 */
#include "features/sign_in/screen_controls.h"

#include "app/localization/language_providers.h"
#include "app/localization/user_language_controller.h"
#include "app/theme/theme_mode_controller.h"
#include "core/async/run.h"
#include "core/state/watch.h"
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

    // The stored choice and the language in force reach the button separately. With no stored
    // choice the button gets nullopt here, while the next watch still tells it which language
    // applies.
    state::watch(this, l10n::userLanguageProvider, [this](const std::optional<l10n::AppLanguage>& choice) {
        m_language->setExplicitLanguage(choice ? widgets::LanguageChoice(choice->code()) : std::nullopt);
    });
    state::watch(this, l10n::uiLanguageProvider,
        [this](const l10n::AppLanguage& language) { m_language->setLanguageInForce(language.code()); });
    state::watch(this, theme::themeModeProvider,
        [this](const theme::ThemeMode& mode) { m_theme->setDark(mode == theme::ThemeMode::dark); });
    // A choice without a value leaves language empty, so the stored choice is then set to nullopt.
    connect(m_language, &widgets::LanguageMenuButton::languageChosen, this, [this](widgets::LanguageChoice choice) {
        std::optional<l10n::AppLanguage> language;
        if (choice)
            language = l10n::AppLanguage::tryFromCode(*choice);
        // The slot cannot await the task that set returns, so async::run takes it over.
        async::run(l10n::userLanguageProvider.notifier(state::scopeFor(this)).set(language), u"language choice"_s);
    });
    connect(m_theme, &widgets::ThemeToggleButton::toggleRequested, this,
        [this] { theme::themeModeProvider.notifier(state::scopeFor(this)).toggle(); });
}

} // namespace quillora::sign_in
