/*
 * Builds the settings page from the signed-in state. Each state the auth provider delivers
 * replaces the whole content, either with a message when there is no active school or with a
 * scrolling column of cards.
 */
#include "features/settings/presentation/settings_page.h"

#include "core/state/watch.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/profile/presentation/mfa_card.h"
#include "features/settings/domain/settings_rules.h"
#include "features/settings/presentation/settings_page_cards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::settings {

namespace {

constexpr int kMaxWidth = 1160;

} // namespace

SettingsPage::SettingsPage(Push push, QWidget* parent)
    : QWidget(parent)
    , m_push(std::move(push))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(u"settings_page"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Without a signed-in user there is no school id either, so both cases lead to the same
    // message.
    state::watch(this, auth::authControllerProvider, [this](const auth::QuilloraAuthState& state) {
        const auth::Authenticated* user = state.authenticated();
        present(user ? user->activeSchoolId : std::nullopt, auth::activeRolesOf(state));
    });
}

void SettingsPage::present(const std::optional<QString>& schoolId, const QStringList& roles)
{
    // Deleting the widget also takes it out of the layout, along with its cards and their state.
    // Both branches below must therefore set m_content again before the next call.
    delete m_content;
    if (!schoolId) {
        auto* none = widgets::makeLabel(&widgets::UiTexts::settingsNoActiveSchool, theme::TextStyle::bodyLarge, this);
        none->setObjectName(u"settingsNoActiveSchool"_s);
        none->setAlignment(Qt::AlignCenter);
        m_content = none;
        m_layout->addWidget(none);
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"settingsScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget(page);
    column->setMaximumWidth(kMaxWidth);
    auto* cards = new QVBoxLayout(column);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(24);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    auto* eyebrow
        = widgets::makeLabel(&widgets::UiTexts::settingsEyebrowConfiguration, theme::TextStyle::labelMedium, column);
    widgets::setTone(eyebrow, widgets::Tone::primary);
    heading->addWidget(eyebrow);
    auto* title = widgets::makeLabel(&widgets::UiTexts::navSettings, theme::TextStyle::headlineSmall, column);
    title->setObjectName(u"settingsTitle"_s);
    heading->addWidget(title);
    cards->addLayout(heading);
    cards->addWidget(new InterfaceLanguageCard(column));
    cards->addWidget(new profile::MfaCard(column));
    cards->addWidget(new PermissionsCard(column));
    // The one card that depends on the roles. Dereferencing the school id is valid because a
    // missing one has returned above.
    if (showsRecycleBin(roles))
        cards->addWidget(new RecycleBinCard(*schoolId, m_push, column));
    cards->addWidget(new LegalCard(column));
    cards->addStretch(1);
    // Centres the column. The weights 1, 100 and 1 give it nearly the full width until the maximum
    // applies: of 1020 between the margins it gets about 1000, of 1360 it gets 1160 with about 100
    // left on each side.
    row->addStretch(1);
    row->addWidget(column, 100);
    row->addStretch(1);
    // Done after the page has its layout, as QScrollArea expects; the scroll area then owns the
    // page.
    scroll->setWidget(page);
    m_content = scroll;
    m_layout->addWidget(scroll);
}

} // namespace quillora::settings
