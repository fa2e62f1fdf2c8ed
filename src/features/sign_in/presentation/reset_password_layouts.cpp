/*
 * Builds the two shapes of the password reset page, a bar-and-form page and a centred card, around
 * one shared form. Edits go from the fields to the screen object, which holds the state, and
 * refresh() copies that state and the current texts back into the widgets. Because the screen
 * keeps what was typed, a newly built layout starts with the same input. Submitting goes the other
 * way round: the screen asks the layout on show to validate(), and the layout passes this on to
 * its form.
 */
#include "features/sign_in/presentation/reset_password_layouts.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"
#include "features/sign_in/presentation/form_text_field.h"
#include "features/sign_in/presentation/sign_in_kit.h"
#include "l10n/app_localizations.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::sign_in {

namespace {

// The scroll area takes ownership of `content`. The area itself is returned without a parent, so
// the caller has to put it into a layout.
QScrollArea* scrolling(QWidget* content)
{
    content->setObjectName(u"scrollContent"_s);
    auto* scroll = new QScrollArea;
    // Lets the content grow to the size of the viewport. Without this it would stay at its size
    // hint, and the stretches inside it would have no spare height to share out.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

} // namespace

// The validators run long after construction and fetch the texts on each call, so their messages
// come in the language in force at that moment.
ResetPasswordForm::ResetPasswordForm(ResetPasswordScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
    , m_login(new FormTextField(
          u"reset_login_field"_s, u"person"_s,
          [this](const QString& text) { return ResetPasswordScreen::loginError(text, m_screen.texts()); }, this))
    , m_code(new FormTextField(
          u"reset_code_field"_s, u"key"_s,
          [this](const QString& text) { return ResetPasswordScreen::codeError(text, m_screen.texts()); }, this))
    , m_password(new FormTextField(
          u"reset_password_field"_s, u"lock"_s,
          [this](const QString& text) { return ResetPasswordScreen::newPasswordError(text, m_screen.texts()); }, this))
    , m_confirm(new FormTextField(
          u"reset_confirm_field"_s, u"lock"_s,
          [this](const QString& text) {
              // Compares with what the password field holds at the time of the check. If both
              // fields read "abcdefgh" and the password is then changed to "abcdefgi", the next
              // check reports a mismatch.
              return ResetPasswordScreen::confirmationError(text, m_password->text(), m_screen.texts());
          },
          this))
{
    // These hints only steer on-screen keyboards. Lower-case letters can still arrive here, and
    // the screen's codeError() counts them as well.
    m_code->lineEdit()->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    for (FormTextField* field : {m_login, m_code, m_password, m_confirm})
        column->addWidget(field);
    connect(m_login, &FormTextField::textEdited, &m_screen, &ResetPasswordScreen::setLogin);
    connect(m_code, &FormTextField::textEdited, &m_screen, &ResetPasswordScreen::setCode);
    connect(m_password, &FormTextField::textEdited, &m_screen, &ResetPasswordScreen::setNewPassword);
    connect(m_confirm, &FormTextField::textEdited, &m_screen, &ResetPasswordScreen::setConfirmation);
    // Only the password field's eye is connected. It flips one flag in the screen, and the refresh
    // that follows applies the flag to the confirmation too.
    connect(m_password, &FormTextField::eyeToggled, &m_screen, &ResetPasswordScreen::toggleObscure);
    connect(m_confirm, &FormTextField::returnPressed, &m_screen, &ResetPasswordScreen::submit);
    refresh();
}

bool ResetPasswordForm::validate()
{
    bool valid = true;
    // The field is asked before `valid` is looked at, because && would otherwise skip it. With an
    // empty login `valid` is already false after the first round, yet the code, password and
    // confirmation are still checked.
    for (FormTextField* field : {m_login, m_code, m_password, m_confirm})
        valid = field->validate() && valid;
    return valid;
}

// Overwrites the fields with the screen's values. The textEdited connections must therefore be in
// place before anyone types, or a refresh would put older text back.
void ResetPasswordForm::refresh()
{
    const l10n::AppLocalizations& texts = m_screen.texts();
    m_login->setLabel(texts.signInIdentifierLabel());
    m_login->setHelpText(texts.signInIdentifierHelper());
    m_login->setText(m_screen.login());
    m_code->setLabel(texts.resetPwCodeLabel());
    m_code->setHelpText(texts.resetPwCodeHelper());
    m_code->setText(m_screen.code());
    m_password->setLabel(texts.resetPwNewLabel());
    m_password->setText(m_screen.newPassword());
    m_password->setPassword(m_screen.obscure(), texts.signInShowPassword(), texts.signInHidePassword());
    m_confirm->setLabel(texts.resetPwConfirmLabel());
    m_confirm->setText(m_screen.confirmation());
    // The confirmation gets its echo mode directly instead of through setPassword(), from the same
    // flag, so both passwords are hidden or readable together.
    m_confirm->lineEdit()->setEchoMode(m_screen.obscure() ? QLineEdit::Password : QLineEdit::Normal);
}

// No parent is passed to these widgets. The layout that holds the struct must place each of them
// in one of its own layouts, which makes them children that Qt deletes with the page.
ResetPasswordParts::ResetPasswordParts(ResetPasswordScreen& screen, theme::TextStyle titleStyle, bool smallError)
    : title(widgets::makeLabel({}, titleStyle))
    , intro(widgets::makeLabel({}, theme::TextStyle::bodyMedium))
    , form(new ResetPasswordForm(screen))
    , error(new ErrorBox(u"reset_error"_s, smallError))
    , submit(new BusyButton(u"reset_submit"_s, 52))
{
    intro->setWordWrap(true);
    widgets::setTone(intro, widgets::Tone::muted);
    QObject::connect(submit, &QPushButton::clicked, &screen, &ResetPasswordScreen::submit);
}

// Can be const because it changes the widgets pointed to, not the pointers. An empty error text
// hides the error box, so a screen without a failure needs no separate case.
void ResetPasswordParts::show(const ResetPasswordScreen& screen) const
{
    const l10n::AppLocalizations& texts = screen.texts();
    title->setText(texts.resetPwTitle());
    intro->setText(texts.resetPwIntro());
    form->refresh();
    error->setText(screen.errorText());
    submit->setLabel(texts.resetPwSubmit());
    submit->setBusy(screen.busy());
}

ResetPasswordWide::ResetPasswordWide(ResetPasswordScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
    , m_parts(screen, theme::TextStyle::headlineSmall, false)
    , m_back(widgets::makeButton({}, widgets::ButtonVariant::text))
{
    setObjectName(u"reset_password_wide"_s);
    setAttribute(Qt::WA_StyledBackground);
    // The object name in the selector keeps the background to this widget; a bare rule would be
    // inherited by the children. A QWidget subclass paints such a background only with
    // WA_StyledBackground set.
    setStyleSheet(u"QWidget#reset_password_wide { background-color: %1; }"_s.arg(
        theme::themeColor(theme::ColorRole::surfaceContainerLow).name()));
    widgets::setBold(m_parts.title);
    m_back->setObjectName(u"reset_back"_s);

    auto* card = new QFrame;
    card->setProperty("card", true);
    card->setMaximumWidth(480);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(28, 28, 28, 20);
    column->setSpacing(12);
    column->addWidget(new widgets::IconView(u"lock_reset"_s, 48, theme::ColorRole::primary), 0, Qt::AlignLeft);
    column->addWidget(m_parts.title);
    column->addWidget(m_parts.intro);
    column->addSpacing(8);
    column->addWidget(m_parts.form);
    column->addWidget(m_parts.error);
    column->addSpacing(4);
    column->addWidget(m_parts.submit);
    column->addWidget(m_back, 0, Qt::AlignHCenter);

    auto* centre = new QWidget;
    auto* centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(24, 32, 24, 32);
    // Equal stretches above and below centre the card while there is height to spare. In a shorter
    // window they shrink to nothing and the page scrolls.
    centreLayout->addStretch(1);
    centreLayout->addWidget(card, 0, Qt::AlignHCenter);
    centreLayout->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrolling(centre));

    connect(m_back, &QPushButton::clicked, &m_screen, &ResetPasswordScreen::back);
    // Has to come last: the title, introduction and buttons were made with empty texts and are
    // filled here for the first time.
    refresh();
}

bool ResetPasswordWide::validate()
{
    return m_parts.form->validate();
}

// The worded back button belongs to this layout alone, so its text is set here and not in the
// shared parts.
void ResetPasswordWide::refresh()
{
    m_parts.show(m_screen);
    m_back->setText(m_screen.texts().resetPwBackToSignIn());
}

ResetPasswordMobile::ResetPasswordMobile(ResetPasswordScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
    , m_back(new QToolButton)
    , m_parts(screen, theme::TextStyle::titleLarge, true)
{
    setObjectName(u"reset_password_mobile"_s);
    m_back->setObjectName(u"reset_back"_s);
    m_back->setIcon(theme::Icon::icon(u"arrow_back"_s, theme::ColorRole::onSurface));
    m_back->setIconSize(QSize(24, 24));

    auto* bar = new QWidget;
    // The strip at the foot uses the same object name, so a style rule for it reaches both, but a
    // search by name cannot tell them apart.
    bar->setObjectName(u"appSurface"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 4, 16, 4);
    barLayout->addWidget(m_back);
    barLayout->addWidget(m_parts.title, 1);

    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    bodyLayout->setSpacing(16);
    bodyLayout->addWidget(m_parts.intro);
    bodyLayout->addWidget(m_parts.form);
    bodyLayout->addWidget(m_parts.error);
    // Takes up the spare height, so a form shorter than the viewport stays at the top instead of
    // spreading out.
    bodyLayout->addStretch(1);

    auto* actions = new QWidget;
    actions->setObjectName(u"appSurface"_s);
    actions->setAttribute(Qt::WA_StyledBackground);
    auto* actionsLayout = new QVBoxLayout(actions);
    actionsLayout->setContentsMargins(16, 12, 16, 12);
    actionsLayout->addWidget(m_parts.submit);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(widgets::makeDivider());
    // Only the scroll area has a stretch factor. It gets the height the two bars leave over, which
    // keeps the submit button in view while the form scrolls.
    layout->addWidget(scrolling(body), 1);
    layout->addWidget(actions);

    connect(m_back, &QToolButton::clicked, &m_screen, &ResetPasswordScreen::back);
    refresh();
}

bool ResetPasswordMobile::validate()
{
    return m_parts.form->validate();
}

void ResetPasswordMobile::refresh()
{
    m_parts.show(m_screen);
}

} // namespace quillora::sign_in
