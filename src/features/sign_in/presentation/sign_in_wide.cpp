/*
 * Lays out the sign-in form for wide windows, with a brand panel beside it when there is room. The
 * widgets are created once with empty texts, and refresh() fills them from SignInScreen, both at
 * the end of the constructor and whenever the screen's state changes. Resizing chooses between the
 * brand panel and the logo above the form. The screen controls are in no layout, so resizeEvent()
 * also places them by hand.
 */
#include "features/sign_in/presentation/sign_in_wide.h"

#include "core/widgets/brand_logo.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/kit.h"
#include "features/sign_in/presentation/brand_panel.h"
#include "features/sign_in/presentation/form_text_field.h"
#include "features/sign_in/presentation/remember_box.h"
#include "features/sign_in/presentation/screen_controls.h"
#include "features/sign_in/presentation/sign_in_kit.h"
#include "l10n/app_localizations.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::sign_in {

// m_shown takes its line edit from m_identifier. Members are initialised in the order of their
// declaration, so m_identifier has to be declared before m_shown in the class.
SignInWide::SignInWide(SignInScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
    , m_brand(new BrandPanel(screen, this))
    , m_logo(new widgets::BrandLogo(40, true))
    , m_identifier(new FormTextField(u"email_field"_s, u"person"_s,
          [this](const QString& text) { return SignInScreen::identifierError(text, m_screen.texts()); }))
    , m_shown {.heading = widgets::makeLabel({}, theme::TextStyle::headlineMedium),
          .subtitle = widgets::makeLabel({}, theme::TextStyle::bodyLarge),
          .identifier = m_identifier->lineEdit(),
          .password = new FormTextField(u"password_field"_s, u"lock"_s,
              [this](const QString& text) { return SignInScreen::passwordError(text, m_screen.texts()); }),
          .remember = new RememberBox(screen),
          .error = new ErrorBox(u"sign_in_error"_s, false),
          .submit = new BusyButton(u"sign_in_button"_s, 52),
          .createAccount = widgets::makeButton({}, widgets::ButtonVariant::text),
          .reset = widgets::makeButton({}, widgets::ButtonVariant::text)}
    , m_controls(new ScreenControls(true, std::nullopt, this))
{
    setObjectName(u"sign_in_wide"_s);
    m_shown.createAccount->setObjectName(u"create_account_link"_s);
    m_shown.reset->setObjectName(u"reset_code_link"_s);
    widgets::setBold(m_shown.heading);
    m_shown.subtitle->setWordWrap(true);
    widgets::setTone(m_shown.subtitle, widgets::Tone::muted);
    m_identifier->lineEdit()->setProperty("autofillHint", u"username"_s);
    m_shown.password->lineEdit()->setProperty("autofillHint", u"password"_s);

    auto* formColumn = new widgets::CenteredColumn(420);
    formColumn->setObjectName(u"sign_in_form"_s);
    QVBoxLayout* form = formColumn->column();
    // With no automatic spacing the gaps are exactly those added below. They stay when a widget
    // between them is hidden: without the error box, the 16 pixels on either side of it still
    // leave 32 between the remember box and the button.
    form->setSpacing(0);
    form->addWidget(m_logo, 0, Qt::AlignHCenter);
    form->addSpacing(24);
    form->addWidget(m_shown.heading);
    form->addSpacing(6);
    form->addWidget(m_shown.subtitle);
    form->addSpacing(28);
    form->addWidget(m_identifier);
    form->addSpacing(16);
    form->addWidget(m_shown.password);
    form->addSpacing(12);
    form->addWidget(m_shown.remember);
    form->addSpacing(16);
    form->addWidget(m_shown.error);
    form->addSpacing(16);
    form->addWidget(m_shown.submit);
    form->addSpacing(12);
    form->addWidget(m_shown.createAccount, 0, Qt::AlignHCenter);
    form->addWidget(m_shown.reset, 0, Qt::AlignHCenter);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The stretch factors share the width 6 to 5: of 1100 pixels, about 600 go to the panel and
    // 500 to the form, as far as their size limits allow. With the panel hidden, the form gets the
    // whole row.
    row->addWidget(m_brand, 6);
    row->addWidget(formColumn, 5);

    m_shown.bind(m_screen);
    m_controls->raise();
    refresh();
}

bool SignInWide::validate()
{
    // Each field is validated before the results are combined, so one attempt can mark both.
    const bool identifier = m_identifier->validate();
    const bool password = m_shown.password->validate();
    return identifier && password;
}

void SignInWide::refresh()
{
    const l10n::AppLocalizations& texts = m_screen.texts();
    m_identifier->setLabel(texts.signInIdentifierLabel());
    m_identifier->setHelpText(texts.signInIdentifierHelper());
    m_shown.show(m_screen);
    m_brand->refresh();
}

bool SignInWide::brandPanelShown() const
{
    // Asks for the explicit hidden flag, not isVisible(), which would be false as long as the
    // window itself is not shown.
    return !m_brand->isHidden();
}

void SignInWide::arrange(int width)
{
    // The panel and the form's own logo exclude each other; a width of exactly brandPanelFrom
    // already shows the panel.
    const bool panel = width >= brandPanelFrom;
    m_brand->setVisible(panel);
    m_logo->setVisible(!panel);
}

void SignInWide::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
    // The size is settled first because the position depends on it: controls 120 wide in a 1000
    // pixel layout go to x = 1000 - 120 - 16 = 864. Raising them keeps them above the panel and
    // the form, which fill the same area.
    m_controls->adjustSize();
    m_controls->move(width() - m_controls->width() - 16, 12);
    m_controls->raise();
}

} // namespace quillora::sign_in
