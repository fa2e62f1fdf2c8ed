#pragma once

class QLabel;
class QLineEdit;
class QPushButton;

namespace quillora::sign_in {

class BusyButton;
class ErrorBox;
class FormTextField;
class RememberBox;
class SignInScreen;

// The controls both sign-in layouts have, wired to the screen and showing its state the same way.
struct SignInControls {
    QLabel* heading = nullptr;
    QLabel* subtitle = nullptr;
    QLineEdit* identifier = nullptr;
    FormTextField* password = nullptr;
    RememberBox* remember = nullptr;
    ErrorBox* error = nullptr;
    BusyButton* submit = nullptr;
    QPushButton* createAccount = nullptr;
    QPushButton* reset = nullptr;

    // Typing, the eye, Enter in the password field and the three buttons reach the screen.
    void bind(SignInScreen& screen) const;
    // The screen's texts, password, remember box, error, busy button and links.
    void show(const SignInScreen& screen) const;
};

} // namespace quillora::sign_in
