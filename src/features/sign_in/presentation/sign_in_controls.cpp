/*
 * Joins a sign-in layout's controls to the screen in both directions: bind() sends edits and
 * clicks to the screen, and show() copies its state and texts back. The pointers start as null and
 * are used unchecked, so the layout must fill them all in before it calls either method.
 */
#include "features/sign_in/presentation/sign_in_controls.h"

#include "features/sign_in/presentation/form_text_field.h"
#include "features/sign_in/presentation/remember_box.h"
#include "features/sign_in/presentation/sign_in_kit.h"
#include "features/sign_in/presentation/sign_in_screen.h"
#include "l10n/app_localizations.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quillora::sign_in {

// Call it once for each set of controls. A second call would double the connections, and one press
// of the eye would then flip the flag twice and change nothing.
void SignInControls::bind(SignInScreen& screen) const
{
    QObject::connect(identifier, &QLineEdit::textEdited, &screen, &SignInScreen::setIdentifier);
    QObject::connect(password, &FormTextField::textEdited, &screen, &SignInScreen::setPassword);
    QObject::connect(password, &FormTextField::eyeToggled, &screen, &SignInScreen::toggleObscure);
    QObject::connect(password, &FormTextField::returnPressed, &screen, &SignInScreen::submit);
    QObject::connect(submit, &QPushButton::clicked, &screen, &SignInScreen::submit);
    QObject::connect(createAccount, &QPushButton::clicked, &screen, &SignInScreen::createAccount);
    QObject::connect(reset, &QPushButton::clicked, &screen, &SignInScreen::openReset);
}

void SignInControls::show(const SignInScreen& screen) const
{
    const l10n::AppLocalizations& texts = screen.texts();
    heading->setText(texts.signInWelcomeBack());
    subtitle->setText(texts.signInSubtitle());
    // QLineEdit::setText() moves the cursor to the end, so equal text is left alone and a refresh
    // does not disturb typing in the middle. It emits no textEdited either, so nothing is sent
    // back to the screen.
    if (identifier->text() != screen.identifier())
        identifier->setText(screen.identifier());
    password->setLabel(texts.signInPasswordLabel());
    password->setText(screen.password());
    password->setPassword(screen.obscure(), texts.signInShowPassword(), texts.signInHidePassword());
    remember->refresh();
    error->setText(screen.errorText());
    submit->setLabel(texts.signInSubmit());
    submit->setBusy(screen.busy());
    createAccount->setText(texts.signInCreateAccountLink());
    reset->setText(texts.signInHaveResetCode());
    // Needs its own line because setBusy() above disables only the submit button.
    reset->setEnabled(!screen.busy());
}

} // namespace quillora::sign_in
