/*
 * Shows the sign-up screen in wide windows. The constructor builds both steps and the confirmation
 * panel once, and refresh later switches their visibility and fills in texts and states. Clicks go
 * to the SignUpScreen, which changes its own state and then calls refresh, so this class keeps no
 * copy of that state. The window's width is handled apart from this, in resizeEvent, which swaps
 * the guide panel and the logo.
 */
#include "features/sign_up/presentation/sign_up_wide.h"

#include "core/widgets/brand_logo.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/kit.h"
#include "core/widgets/motion.h"
#include "features/legal/presentation/consent_checkbox.h"
#include "features/sign_in/presentation/screen_controls.h"
#include "features/sign_in/presentation/sign_in_kit.h"
#include "features/sign_up/presentation/guide_panel.h"
#include "features/sign_up/presentation/kind_style.h"
#include "features/sign_up/presentation/sign_up_fields.h"
#include "features/sign_up/presentation/sign_up_parts.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace quillora::sign_up {

// Most widgets start without a parent and get one when a layout takes them in. The controls are
// the exception: they belong to this widget directly and to no layout, so they can float above the
// rest. The screen is kept by reference and must outlive this layout.
SignUpWide::SignUpWide(SignUpScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
    , m_guide(new GuidePanel(screen))
    , m_logo(new widgets::BrandLogo(40, true))
    , m_stepArea(new QWidget)
    , m_dots(new StepDots)
    , m_stepLabel(widgets::makeLabel({}, theme::TextStyle::labelLarge))
    , m_choose(new QWidget)
    , m_title(widgets::makeLabel({}, theme::TextStyle::headlineMedium))
    , m_subtitle(widgets::makeLabel({}, theme::TextStyle::bodyLarge))
    , m_cards(new widgets::TwoColumnGrid(true))
    , m_details(new QWidget)
    , m_change(widgets::makeButton({}, widgets::ButtonVariant::text))
    , m_chip(widgets::makeLabel({}, theme::TextStyle::labelLarge))
    , m_heading(widgets::makeLabel({}, theme::TextStyle::headlineSmall))
    , m_fields(new SignUpFields(screen, true))
    , m_consent(new legal::ConsentCheckbox(
          false, [this](bool accepted) { m_screen.setConsent(accepted); }, false))
    , m_error(new sign_in::ErrorBox(u"sign_up_error"_s, false))
    , m_submit(new sign_in::BusyButton(u"sign_up_submit"_s, 52))
    , m_signIn(widgets::makeButton({}, widgets::ButtonVariant::text))
    , m_confirm(new ConfirmPanel([this] { m_screen.goToSignIn(); }))
    , m_controls(new sign_in::ScreenControls(true, std::nullopt, this))
{
    setObjectName(u"sign_up_wide"_s);
    m_stepLabel->setObjectName(u"step_label"_s);
    m_title->setObjectName(u"sign_up_title"_s);
    m_change->setObjectName(u"change_kind"_s);
    m_change->setIcon(theme::Icon::icon(u"arrow_back"_s, theme::ColorRole::primary));
    m_chip->setObjectName(u"kind_chip"_s);
    m_heading->setObjectName(u"details_heading"_s);
    m_consent->setObjectName(u"consent"_s);
    m_signIn->setObjectName(u"sign_in_link"_s);
    widgets::setBold(m_title);
    widgets::setBold(m_heading);
    widgets::setTone(m_stepLabel, widgets::Tone::muted);
    m_subtitle->setWordWrap(true);
    widgets::setTone(m_subtitle, widgets::Tone::muted);

    // The choose step: one card per kind, entering one after another.
    auto* choose = new QVBoxLayout(m_choose);
    choose->setContentsMargins(0, 0, 0, 0);
    choose->setSpacing(8);
    choose->addWidget(m_title);
    choose->addWidget(m_subtitle);
    choose->addSpacing(16);
    QList<QWidget*> cards;
    int n = 0;
    // The kind is captured by value, as the loop variable is gone by the time of a click. The grid
    // receives the Entrance around each card, while m_kindCards keeps the card itself so that
    // refresh can reach it.
    for (const auth::AccountKind kind : auth::allAccountKinds()) {
        auto* card = new KindCard(kind, false);
        connect(card, &QPushButton::clicked, this, [this, kind] { m_screen.chooseKind(kind); });
        m_kindCards.append(card);
        // Delays grow by 70 ms a card: 0, 70, 140 and so on.
        cards.append(new widgets::Entrance(card, {.delay = std::chrono::milliseconds(70 * n++), .duration = 520ms}));
    }
    m_cards->setItems(cards);
    choose->addWidget(m_cards);

    // The details step.
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(16);
    auto* top = new QHBoxLayout;
    top->addWidget(m_change);
    top->addStretch(1);
    top->addWidget(m_chip);
    details->addLayout(top);
    details->addWidget(m_heading);
    details->addWidget(m_fields);
    details->addWidget(m_consent);
    details->addWidget(m_error);
    details->addWidget(m_submit);

    auto* stepArea = new QVBoxLayout(m_stepArea);
    stepArea->setContentsMargins(0, 0, 0, 0);
    stepArea->setSpacing(0);
    stepArea->addWidget(m_logo, 0, Qt::AlignHCenter);
    stepArea->addSpacing(24);
    stepArea->addWidget(m_dots, 0, Qt::AlignHCenter);
    stepArea->addSpacing(8);
    stepArea->addWidget(m_stepLabel, 0, Qt::AlignHCenter);
    stepArea->addSpacing(24);
    // Both steps share this column, and refresh shows one of them at a time.
    stepArea->addWidget(m_choose);
    stepArea->addWidget(m_details);

    auto* form = new widgets::CenteredColumn(640);
    form->setObjectName(u"sign_up_form"_s);
    QVBoxLayout* column = form->column();
    column->setContentsMargins(24, 48, 24, 32);
    column->setSpacing(12);
    column->addWidget(m_stepArea);
    column->addWidget(m_confirm);
    column->addWidget(m_signIn, 0, Qt::AlignHCenter);
    // Spare height collects at the bottom, which keeps a short form at the top of the scroll area.
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"sign_up_scroll"_s);
    // The form follows the width of the viewport, so the column has room to centre itself;
    // otherwise it would stay at its own preferred size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(form);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The width is split 2 to 3: a window 1000 wide gives the guide 400 and the form 600, if their
    // minimum sizes allow it. A hidden guide takes no space and the form gets it all.
    row->addWidget(m_guide, 2);
    row->addWidget(scroll, 3);

    connect(m_change, &QPushButton::clicked, this, [this] { m_screen.back(); });
    connect(m_submit, &QPushButton::clicked, this, [this] { m_screen.submit(); });
    connect(m_signIn, &QPushButton::clicked, this, [this] { m_screen.goToSignIn(); });
    // The guide and the scroll area became children after the controls and would cover them.
    m_controls->raise();
    // This has to wait until the layouts have given the widgets their parents, because
    // setVisible(true) on a parentless widget would open it as a window of its own. It also fills
    // the labels, which are empty until now.
    refresh();
}

// Covers the fields only; the screen checks the consent itself after this returns true.
bool SignUpWide::validate()
{
    return m_fields->validate();
}

void SignUpWide::refresh()
{
    const l10n::AppLocalizations& texts = m_screen.texts();
    // Both conditions are needed, since the kind stays set after going back to the choose step.
    const bool details = m_screen.step() == SignUpScreen::Step::details && m_screen.kind();
    const bool confirming = m_screen.awaitingConfirmation();
    m_guide->refresh();
    // Confirmation takes the place of the whole step area. The sign-in link goes too, as the panel
    // has its own button for that.
    m_stepArea->setVisible(!confirming);
    m_confirm->setVisible(confirming);
    m_signIn->setVisible(!confirming);
    m_confirm->refresh(texts, m_screen.values().email.trimmed());
    m_dots->setStep(details ? 1 : 0);
    m_stepLabel->setText(details ? texts.signUpStepTwoLabel() : texts.signUpStepOneLabel());
    m_choose->setVisible(!details);
    m_details->setVisible(details);
    m_title->setText(texts.signUpTitle());
    m_subtitle->setText(texts.signUpSubtitle());
    for (KindCard* card : std::as_const(m_kindCards))
        card->refresh(texts);
    m_change->setText(texts.signUpChangeKind());
    // With no kind chosen the chip and the heading keep their old text, which is not seen because
    // the details step is hidden then.
    if (m_screen.kind()) {
        const QString title = kindTitle(*m_screen.kind(), texts);
        m_chip->setText(title);
        m_heading->setText(title);
    }
    m_fields->refresh();
    m_consent->setValue(m_screen.consentAccepted());
    m_consent->setShowError(m_screen.consentPrompt());
    m_error->setText(m_screen.errorText());
    m_submit->setLabel(texts.signUpSubmit());
    m_submit->setBusy(m_screen.busy());
    m_signIn->setText(texts.signUpAlreadyHaveAccount());
}

bool SignUpWide::guidePanelShown() const
{
    // isHidden looks at the panel's own flag. isVisible would also be false while the window
    // itself is not yet shown.
    return !m_guide->isHidden();
}

void SignUpWide::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The event's width decides: at 839 the logo is shown, at 840 the guide panel replaces it.
    const bool panel = event->size().width() >= guidePanelFrom;
    m_guide->setVisible(panel);
    m_logo->setVisible(!panel);
    // No layout manages the controls, so they are sized and placed by hand, 8 pixels from the top
    // and right edges. At a width of 1000, controls 120 wide start at 872.
    m_controls->adjustSize();
    m_controls->move(width() - m_controls->width() - 8, 8);
    m_controls->raise();
}

} // namespace quillora::sign_up
