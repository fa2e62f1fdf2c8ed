/*
 * Lays out the preference rows once and fills in their texts separately. The constructor creates
 * the tiles without titles and connects their taps; refresh() then writes titles, icons and the
 * switch position from the theme provider and the current interface texts. A theme change and a
 * language change both lead back to refresh(), so a tap handler changes a provider and leaves the
 * drawing to that path. Choosing a language and signing out are coroutines that wait for an answer
 * from the user before they act.
 */
#include "features/profile/presentation/account_controls.h"

#include "core/async/run.h"
#include "core/localization/app_language.h"
#include "core/localization/language_providers.h"
#include "core/localization/user_language_controller.h"
#include "core/state/watch.h"
#include "core/theme/theme_mode_controller.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/mobile_list_tile.h"
#include "features/auth/presentation/auth_providers.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::profile {

AccountControls::AccountControls(std::unique_ptr<QWidget> schoolSwitcher, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"account_controls"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_heading = widgets::makeLabel(QString(), theme::TextStyle::titleSmall, this);
    layout->addWidget(m_heading);
    // The layout takes a raw pointer, so the switcher gets this widget as its parent before
    // release() gives up the unique_ptr. Without a switcher its divider is left out too.
    if (schoolSwitcher) {
        schoolSwitcher->setParent(this);
        schoolSwitcher->setObjectName(u"school_switcher"_s);
        layout->addWidget(schoolSwitcher.release());
        layout->addWidget(widgets::makeDivider(this));
    }

    // The tap handlers hold a guarded pointer instead of `this`, so a call after the widget is
    // destroyed does nothing.
    const QPointer<AccountControls> self(this);
    const auto toggleTheme = [self] {
        if (self)
            theme::themeModeProvider.notifier(state::scopeFor(self)).toggle();
    };
    m_switch = new QCheckBox(this);
    m_switch->setObjectName(u"theme_switch"_s);
    // clicked() comes from the user's click and not from setChecked(). With toggled() the
    // setChecked() in refresh() would flip the theme again.
    connect(m_switch, &QCheckBox::clicked, this, toggleTheme);
    // The row and the switch at its end share one handler, so tapping either one toggles the
    // theme.
    m_theme = new widgets::MobileListTile({.trailing = m_switch, .onTap = toggleTheme}, this);
    m_theme->setObjectName(u"theme_row"_s);
    layout->addWidget(m_theme);

    m_language = new widgets::MobileListTile({.leading = new widgets::IconView(u"translate"_s, 22),
                                                 .onTap =
                                                     [self] {
                                                         if (self)
                                                             async::run(self->pickLanguage(), u"language choice"_s);
                                                     }},
        this);
    m_language->setObjectName(u"language_row"_s);
    layout->addWidget(m_language);
    layout->addWidget(widgets::makeDivider(this));

    m_signOut = new widgets::MobileListTile({.leading = new widgets::IconView(u"logout"_s, 22, theme::ColorRole::error),
                                                .onTap =
                                                    [self] {
                                                        if (self)
                                                            async::run(self->signOut(), u"sign-out"_s);
                                                    }},
        this);
    m_signOut->setObjectName(u"sign_out_button"_s);
    layout->addWidget(m_signOut);

    state::watch(this, theme::themeModeProvider, [this](const theme::ThemeMode&) { refresh(); });
    // The tiles have no titles until this first call.
    refresh();
}

void AccountControls::changeEvent(QEvent* event)
{
    // The tile titles are plain strings copied in by refresh(), so a new language reaches them
    // only by setting them again.
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

// Runs for every theme or language change, so it must stay repeatable: it updates the existing
// tiles and connects nothing.
void AccountControls::refresh()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    state::ProviderScope& scope = state::scopeFor(this);
    const bool dark = scope.read(theme::themeModeProvider) == theme::ThemeMode::dark;
    widgets::bindText(m_heading, &widgets::UiTexts::profileSectionPreferences);
    // The tiles take their title and leading element at construction: rebuild them in place.
    auto* themeIcon = new widgets::IconView(dark ? u"light_mode"_s : u"dark_mode"_s, 22);
    m_theme->setLeading(themeIcon);
    m_switch->setChecked(dark);
    const auto setTitle = [](widgets::MobileListTile* tile, const QString& title, const QString& subtitle) {
        tile->setTexts(title, subtitle);
    };
    setTitle(m_theme, dark ? texts.topbarSwitchToLight() : texts.topbarSwitchToDark(), QString());
    // The subtitle names the language of the texts in use rather than the stored choice, so
    // "automatic" still shows a concrete language.
    setTitle(m_language, texts.settingsAppLanguage(), l10n::AppLanguage::fromCode(texts.localeName()).ownName());
    setTitle(m_signOut, texts.commonSignOut(), QString());
}

// Shows the languages in a sheet and stores the pick. Two kinds of "none" must be kept apart: no
// answer from the sheet means no change, while the answer "auto" stores an empty choice.
QCoro::Task<> AccountControls::pickLanguage()
{
    const QPointer<AccountControls> self(this);
    // Fetched before the wait; once the sheet has closed, the code works with this reference and
    // no longer with the widget.
    state::ProviderScope& scope = state::scopeFor(this);
    const std::optional<l10n::AppLanguage> chosen = scope.read(l10n::userLanguageProvider);
    const widgets::SheetContentBuilder content = [chosen](widgets::AppSheet& sheet) -> QWidget* {
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        const widgets::UiTexts& texts = widgets::uiTexts();
        // Captures by reference because it is called only while the list is being built. The tap
        // handler runs later and therefore holds its own copy of `answer`; the sheet it refers to
        // must still exist at that time.
        const auto addRow = [&](const QString& title, const QString& answer, bool checked) {
            auto* tile = new widgets::MobileListTile(
                {.title = title,
                    .trailing
                    = checked ? new widgets::IconView(u"check"_s, 20, theme::ColorRole::primary) : new QWidget,
                    .onTap = [&sheet, answer] { sheet.finish(answer); }},
                list);
            tile->setObjectName(u"language_"_s + answer);
            rows->addWidget(tile);
        };
        // With no stored language the automatic row carries the check mark; otherwise the row
        // whose value equals the stored one does.
        addRow(texts.languageAuto(), u"auto"_s, !chosen);
        for (const l10n::AppLanguage::Value value : l10n::AppLanguage::values) {
            const l10n::AppLanguage language(value);
            addRow(language.ownName(), language.code(), chosen && chosen->value() == value);
        }
        return list;
    };
    QCoro::Task<std::optional<QString>> choosing
        = widgets::showAppSheet<QString>(this, widgets::uiTexts().settingsAppLanguage(), content);
    const std::optional<QString> answer = co_await std::move(choosing);
    if (!answer)
        co_return;
    // Stays empty for "auto"; for a code such as the ones language.code() put in the rows it is
    // parsed back into a language.
    std::optional<l10n::AppLanguage> language;
    if (*answer != u"auto")
        language = l10n::AppLanguage::tryFromCode(*answer);
    QCoro::Task<> setting = l10n::userLanguageProvider.notifier(scope).set(language);
    co_await std::move(setting);
}

// Asks first and signs out only on a yes. The scope is taken before the question, so the sign-out
// itself does not need this widget.
QCoro::Task<> AccountControls::signOut()
{
    const QPointer<AccountControls> self(this);
    state::ProviderScope& scope = state::scopeFor(this);
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QString message = texts.signOutConfirmBody();
    const QString title = texts.commonSignOut();
    QCoro::Task<bool> asking = widgets::confirmAction(this, message, title, {.destructive = true});
    const bool confirmed = co_await std::move(asking);
    if (!confirmed)
        co_return;
    QCoro::Task<> leaving = auth::authControllerProvider.notifier(scope).signOut();
    co_await std::move(leaving);
}

} // namespace quillora::profile
