/*
 * Lays out the narrow sign-up as three stacked pages: kind list, details and confirmation. Taps go
 * to the screen object, and refresh() then reads its step, kind, busy state and texts to choose
 * the page and fill the widgets. The constructor builds the pages once and ends with a first
 * refresh(); later changes on the screen show only after another one. The form's fields are left
 * to SignUpFields, which this class refreshes and asks to validate.
 */
#include "features/sign_up/presentation/sign_up_mobile.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/brand_logo.h"
#include "core/widgets/kit.h"
#include "core/widgets/motion.h"
#include "features/legal/presentation/consent_checkbox.h"
#include "features/sign_in/presentation/screen_controls.h"
#include "features/sign_in/presentation/sign_in_kit.h"
#include "features/sign_up/presentation/kind_style.h"
#include "features/sign_up/presentation/sign_up_fields.h"
#include "features/sign_up/presentation/sign_up_parts.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace quillora::sign_up {

namespace {

// The scroll area takes ownership of the content. Give the content its layout before calling this,
// because a layout added after setWidget() leaves it unseen.
QScrollArea* scrolling(QWidget* content)
{
    auto* scroll = new QScrollArea;
    // Lets the content follow the width of the view, so that it wraps and scrolls downwards
    // instead of keeping its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

// The bar has no parent yet; the caller must add it to a page's layout, which then takes over the
// bar and the widgets in it.
QHBoxLayout* topBar()
{
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 8, 4);
    bar->setSpacing(8);
    return bar;
}

} // namespace

// The widgets are created without a parent and get one when a layout or a container takes them in.
// The step labels and progress bars are absent from this list because makeStepBar() sets them in
// the body.
SignUpMobile::SignUpMobile(SignUpScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
    , m_pages(new QStackedLayout(this))
    , m_choosePage(new QWidget)
    , m_detailsPage(new QWidget)
    , m_confirm(new ConfirmPanel([this] { m_screen.goToSignIn(); }))
    , m_title(widgets::makeLabel({}, theme::TextStyle::headlineSmall))
    , m_subtitle(widgets::makeLabel({}, theme::TextStyle::bodyMedium))
    , m_chooseSignIn(widgets::makeButton({}, widgets::ButtonVariant::text))
    , m_back(new QToolButton)
    , m_kindIcon(new QLabel)
    , m_kindTitle(widgets::makeLabel({}, theme::TextStyle::titleMedium))
    , m_fields(new SignUpFields(screen, false))
    , m_consent(new legal::ConsentCheckbox(
          false, [this](bool accepted) { m_screen.setConsent(accepted); }, false))
    , m_error(new sign_in::ErrorBox(u"sign_up_error"_s, true))
    , m_detailsSignIn(widgets::makeButton({}, widgets::ButtonVariant::text))
    , m_submit(new sign_in::BusyButton(u"sign_up_submit"_s, 52))
{
    setObjectName(u"sign_up_mobile"_s);
    m_choosePage->setObjectName(u"choose_screen"_s);
    m_detailsPage->setObjectName(u"details_screen"_s);
    m_chooseSignIn->setObjectName(u"sign_in_link"_s);
    // Both sign-in links share one object name, so a search by that name has to start from the
    // page that is meant.
    m_detailsSignIn->setObjectName(u"sign_in_link"_s);
    m_back->setObjectName(u"change_kind"_s);
    m_back->setIcon(theme::Icon::icon(u"arrow_back"_s, theme::ColorRole::onSurface));
    m_back->setAutoRaise(true);
    m_kindTitle->setObjectName(u"kind_title"_s);
    m_consent->setObjectName(u"consent"_s);
    widgets::setBold(m_title);
    widgets::setBold(m_kindTitle);
    m_subtitle->setWordWrap(true);
    widgets::setTone(m_subtitle, widgets::Tone::muted);

    // Choose the kind.
    auto* choose = new QVBoxLayout(m_choosePage);
    choose->setContentsMargins(0, 0, 0, 0);
    choose->setSpacing(0);
    QHBoxLayout* chooseBar = topBar();
    chooseBar->addWidget(new widgets::BrandLogo(28, true));
    chooseBar->addStretch(1);
    chooseBar->addWidget(new sign_in::ScreenControls(false, std::nullopt));
    choose->addLayout(chooseBar);
    choose->addWidget(makeStepBar(m_chooseStep, m_chooseBar));
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(8);
    rows->addWidget(m_title);
    rows->addWidget(m_subtitle);
    rows->addSpacing(8);
    // Counts the cards to stagger their entrance by 60 ms each: the first starts at 0 ms, the
    // second at 60 and the third at 120, each running for 520 ms.
    int n = 0;
    for (const auth::AccountKind kind : auth::allAccountKinds()) {
        auto* row = new KindCard(kind, true);
        // The kind is captured by value, so each card keeps its own after the loop has moved on.
        connect(row, &QPushButton::clicked, this, [this, kind] { m_screen.chooseKind(kind); });
        m_rows.append(row);
        rows->addWidget(new widgets::Entrance(row, {.delay = std::chrono::milliseconds(60 * n++), .duration = 520ms}));
    }
    rows->addWidget(m_chooseSignIn, 0, Qt::AlignHCenter);
    rows->addStretch(1);
    choose->addWidget(scrolling(list), 1);

    // The details of the chosen kind, in a form whose Enter moves on and submits.
    auto* details = new QVBoxLayout(m_detailsPage);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(0);
    QHBoxLayout* detailsBar = topBar();
    detailsBar->addWidget(m_back);
    detailsBar->addWidget(m_kindIcon);
    detailsBar->addWidget(m_kindTitle, 1);
    detailsBar->addWidget(new sign_in::ScreenControls(false, std::nullopt));
    details->addLayout(detailsBar);
    details->addWidget(makeStepBar(m_detailsStep, m_detailsBar));
    auto* form = new widgets::AdaptiveForm;
    // Submitting from the form calls the same screen method as the button at the foot.
    form->setOnSubmit([this] { m_screen.submit(); });
    auto* formContent = new QWidget;
    auto* formColumn = new QVBoxLayout(formContent);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(0);
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(16, 16, 16, 16);
    bodyColumn->setSpacing(16);
    bodyColumn->addWidget(m_fields);
    bodyColumn->addWidget(m_consent);
    bodyColumn->addWidget(m_error);
    bodyColumn->addWidget(m_detailsSignIn, 0, Qt::AlignHCenter);
    bodyColumn->addStretch(1);
    // Only the body scrolls. The divider and the submit button are added to the outer column after
    // it, so they keep their place at the foot however long the form is.
    formColumn->addWidget(scrolling(body), 1);
    auto* sticky = new QWidget;
    sticky->setObjectName(u"sticky_action"_s);
    // Lets a style sheet paint the background of this plain QWidget.
    sticky->setAttribute(Qt::WA_StyledBackground);
    auto* stickyColumn = new QVBoxLayout(sticky);
    stickyColumn->setContentsMargins(16, 12, 16, 12);
    stickyColumn->addWidget(m_submit);
    formColumn->addWidget(widgets::makeDivider());
    formColumn->addWidget(sticky);
    form->setContent(formContent);
    details->addWidget(form, 1);

    m_pages->addWidget(m_choosePage);
    m_pages->addWidget(m_detailsPage);
    m_pages->addWidget(m_confirm);

    connect(m_back, &QToolButton::clicked, this, [this] { m_screen.back(); });
    connect(m_submit, &QPushButton::clicked, this, [this] { m_screen.submit(); });
    connect(m_chooseSignIn, &QPushButton::clicked, this, [this] { m_screen.goToSignIn(); });
    connect(m_detailsSignIn, &QPushButton::clicked, this, [this] { m_screen.goToSignIn(); });
    // Must follow the building of both pages, because it uses the labels and bars that
    // makeStepBar() stored and switches between pages that have to be in the stack.
    refresh();
}

// Builds the strip for one page and hands its label and bar back through the references, so the
// two pages share the code but have separate widgets. The text and the value are set in refresh().
QWidget* SignUpMobile::makeStepBar(QLabel*& label, QProgressBar*& bar)
{
    auto* holder = new QWidget;
    holder->setObjectName(u"step_bar"_s);
    // Of the 28 pixels the bar takes 3 and the spacing 4, which leaves 21 for the label.
    holder->setFixedHeight(28);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(4);
    label = widgets::makeLabel({}, theme::TextStyle::labelMedium);
    label->setObjectName(u"step_label"_s);
    widgets::setTone(label, widgets::Tone::muted);
    bar = new QProgressBar;
    bar->setObjectName(u"step_progress"_s);
    // Two steps in all: the value 1 on the first page fills half the bar and 2 on the details page
    // fills it.
    bar->setRange(0, 2);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    column->addWidget(label);
    column->addWidget(bar);
    return holder;
}

bool SignUpMobile::validate()
{
    return m_fields->validate();
}

void SignUpMobile::refresh()
{
    const l10n::AppLocalizations& texts = m_screen.texts();
    const bool busy = m_screen.busy();
    const std::optional<auth::AccountKind> kind = m_screen.kind();
    // The details page needs a kind for its title and colours, so a details step without one falls
    // back to the list of kinds.
    const bool details = m_screen.step() == SignUpScreen::Step::details && kind;
    // Waiting for confirmation comes first, whatever the step; then the details, then the list of
    // kinds.
    m_pages->setCurrentWidget(m_screen.awaitingConfirmation() ? static_cast<QWidget*>(m_confirm)
            : details                                         ? m_detailsPage
                                                              : m_choosePage);
    // The panel is refreshed even while hidden, so it is ready when its page is shown. Spaces
    // around the typed e-mail are cut off for display.
    m_confirm->refresh(texts, m_screen.values().email.trimmed());
    m_chooseStep->setText(texts.signUpStepOneLabel());
    m_chooseBar->setValue(1);
    m_detailsStep->setText(texts.signUpStepTwoLabel());
    m_detailsBar->setValue(2);
    m_title->setText(texts.signUpTitle());
    m_subtitle->setText(texts.signUpSubtitle());
    for (KindCard* row : std::as_const(m_rows))
        row->refresh(texts);
    m_chooseSignIn->setText(texts.signUpAlreadyHaveAccount());
    m_detailsSignIn->setText(texts.signUpAlreadyHaveAccount());
    m_back->setToolTip(texts.signUpChangeKind());
    // While the screen is busy, the ways off the details page are switched off so that the form is
    // not left in the middle of a submission.
    m_back->setEnabled(!busy);
    m_detailsSignIn->setEnabled(!busy);
    // Without a kind the title, the icon and the button colour keep their last look, but the
    // details page is not the one chosen then.
    if (kind) {
        const QColor accent = kindAccent(*kind);
        m_kindTitle->setText(kindTitle(*kind, texts));
        m_kindIcon->setPixmap(theme::Icon::pixmap(kindIcon(*kind), 20, onKindAccent(), devicePixelRatioF()));
        // The icon of size 20 is centred in a square of 30, which leaves 5 on each side for the
        // coloured, rounded background.
        m_kindIcon->setFixedSize(30, 30);
        m_kindIcon->setAlignment(Qt::AlignCenter);
        // name() writes the colour as #rrggbb, so staff on a light theme gives background-color:
        // #3f51b5.
        m_kindIcon->setStyleSheet(u"background-color: %1; border-radius: 8px;"_s.arg(accent.name()));
        m_submit->setStyleSheet(u"QPushButton { background-color: %1; color: %2; border-radius: 12px; }"_s.arg(
            accent.name(), onKindAccent().name()));
    }
    // Called even without a kind, so that the fields can notice that the kind has gone and
    // rebuild.
    m_fields->refresh();
    m_consent->setValue(m_screen.consentAccepted());
    m_consent->setShowError(m_screen.consentPrompt());
    m_error->setText(m_screen.errorText());
    m_submit->setLabel(texts.signUpSubmit());
    m_submit->setBusy(busy);
}

} // namespace quillora::sign_up
