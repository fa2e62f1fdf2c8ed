/*
 * Builds the wide sign-in form and keeps it in step with the SignInScreen it refers to. Edits and
 * clicks go to the screen through signals, and refresh copies the screen's texts, values, error
 * and busy state back into the widgets. The typed values are thus read back from the screen, which
 * must outlive this widget. Resizing chooses between brand panel and logo and places the language
 * and theme controls, which float above the layout.
 */
#include "features/sign_in/sign_in_wide.h"

#include "core/widgets/brand_logo.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/kit.h"
#include "features/sign_in/brand_panel.h"
#include "features/sign_in/form_text_field.h"
#include "features/sign_in/remember_box.h"
#include "features/sign_in/screen_controls.h"
#include "features/sign_in/sign_in_kit.h"
#include "l10n/app_localizations.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::sign_in {

// The validators capture this and read m_screen.texts() each time they run, so a message follows
// the screen's current texts. Widgets created here without a parent get one when their layout is
// attached. Labels and buttons start empty and are filled by the refresh at the end.
SignInWide::SignInWide(SignInScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
    , m_brand(new BrandPanel(screen, this))
    , m_logo(new widgets::BrandLogo(40, true))
    , m_heading(widgets::makeLabel({}, theme::TextStyle::headlineMedium))
    , m_subtitle(widgets::makeLabel({}, theme::TextStyle::bodyLarge))
    , m_identifier(new FormTextField(u"email_field"_s, u"person"_s,
          [this](const QString& text) { return SignInScreen::identifierError(text, m_screen.texts()); }))
    , m_password(new FormTextField(u"password_field"_s, u"lock"_s,
          [this](const QString& text) { return SignInScreen::passwordError(text, m_screen.texts()); }))
    , m_remember(new RememberBox(screen))
    , m_error(new ErrorBox(u"sign_in_error"_s, false))
    , m_submit(new BusyButton(u"sign_in_button"_s, 52))
    , m_createAccount(widgets::makeButton({}, widgets::ButtonVariant::text))
    , m_reset(widgets::makeButton({}, widgets::ButtonVariant::text))
    , m_controls(new ScreenControls(true, std::nullopt, this))
{
    setObjectName(u"sign_in_wide"_s);
    m_createAccount->setObjectName(u"create_account_link"_s);
    m_reset->setObjectName(u"reset_code_link"_s);
    widgets::setBold(m_heading);
    m_subtitle->setWordWrap(true);
    widgets::setTone(m_subtitle, widgets::Tone::muted);
    m_identifier->lineEdit()->setProperty("autofillHint", u"username"_s);
    m_password->lineEdit()->setProperty("autofillHint", u"password"_s);

    auto* formColumn = new widgets::CenteredColumn(420);
    formColumn->setObjectName(u"sign_in_form"_s);
    QVBoxLayout* form = formColumn->column();
    form->setSpacing(0);
    form->addWidget(m_logo, 0, Qt::AlignHCenter);
    form->addSpacing(24);
    form->addWidget(m_heading);
    form->addSpacing(6);
    form->addWidget(m_subtitle);
    form->addSpacing(28);
    form->addWidget(m_identifier);
    form->addSpacing(16);
    form->addWidget(m_password);
    form->addSpacing(12);
    form->addWidget(m_remember);
    form->addSpacing(16);
    form->addWidget(m_error);
    form->addSpacing(16);
    form->addWidget(m_submit);
    form->addSpacing(12);
    form->addWidget(m_createAccount, 0, Qt::AlignHCenter);
    form->addWidget(m_reset, 0, Qt::AlignHCenter);

    // The stretch factors share the width 6 to 5: at 1100 pixels that is about 600 for the panel
    // and 500 for the form, as far as size limits allow. A hidden panel takes no room in the
    // layout, so the form then gets the whole row.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_brand, 6);
    row->addWidget(formColumn, 5);

    connect(m_identifier, &FormTextField::textEdited, &m_screen, &SignInScreen::setIdentifier);
    connect(m_password, &FormTextField::textEdited, &m_screen, &SignInScreen::setPassword);
    connect(m_password, &FormTextField::eyeToggled, &m_screen, &SignInScreen::toggleObscure);
    connect(m_password, &FormTextField::returnPressed, &m_screen, &SignInScreen::submit);
    connect(m_submit, &QPushButton::clicked, &m_screen, &SignInScreen::submit);
    connect(m_createAccount, &QPushButton::clicked, &m_screen, &SignInScreen::createAccount);
    connect(m_reset, &QPushButton::clicked, &m_screen, &SignInScreen::openReset);
    // The form column became a child after the controls did and would be stacked above them, so
    // they are raised.
    m_controls->raise();
    refresh();
}

// Both fields are validated before the results are combined. Calling them inside the && would skip
// the password field whenever the identifier fails, and its message would not be updated.
bool SignInWide::validate()
{
    const bool identifier = m_identifier->validate();
    const bool password = m_password->validate();
    return identifier && password;
}

// Sets each text anew rather than tracking changes, so it can be called after a change of language
// as well as of input, error or busy state.
void SignInWide::refresh()
{
    const l10n::AppLocalizations& texts = m_screen.texts();
    m_heading->setText(texts.signInWelcomeBack());
    m_subtitle->setText(texts.signInSubtitle());
    m_identifier->setLabel(texts.signInIdentifierLabel());
    m_identifier->setHelpText(texts.signInIdentifierHelper());
    m_identifier->setText(m_screen.identifier());
    m_password->setLabel(texts.signInPasswordLabel());
    m_password->setText(m_screen.password());
    m_password->setPassword(m_screen.obscure(), texts.signInShowPassword(), texts.signInHidePassword());
    m_remember->refresh();
    m_error->setText(m_screen.errorText());
    m_submit->setLabel(texts.signInSubmit());
    m_submit->setBusy(m_screen.busy());
    m_createAccount->setText(texts.signInCreateAccountLink());
    m_reset->setText(texts.signInHaveResetCode());
    // The reset link is disabled while the screen is busy; the create-account link is left as it
    // is.
    m_reset->setEnabled(!m_screen.busy());
    m_brand->refresh();
}

// Asks for the explicit hidden flag because isVisible would also be false while the window itself
// is not on screen.
bool SignInWide::brandPanelShown() const
{
    return !m_brand->isHidden();
}

// Exactly one of panel and logo is shown. The limit is inclusive: 840 shows the panel, 839 the
// logo.
void SignInWide::arrange(int width)
{
    const bool panel = width >= brandPanelFrom;
    m_brand->setVisible(panel);
    m_logo->setVisible(!panel);
}

void SignInWide::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
    // No layout sizes the controls, so they take their own size first; the move below depends on
    // that width. With a window 1000 wide and controls 100 wide, x is 1000 - 100 - 16 = 884, which
    // leaves 16 pixels at the right edge.
    m_controls->adjustSize();
    m_controls->move(width() - m_controls->width() - 16, 12);
    m_controls->raise();
}

} // namespace quillora::sign_in
