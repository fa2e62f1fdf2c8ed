#pragma once

#include "features/sign_in/reset_password_screen.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace quillora::sign_in {

class BusyButton;
class ErrorBox;
class FormTextField;

// The four fields both layouts show: login, reset code, new password and its confirmation (Enter submits).
class ResetPasswordForm : public QWidget {
    Q_OBJECT
public:
    explicit ResetPasswordForm(ResetPasswordScreen& screen, QWidget* parent = nullptr);
    bool validate();
    void refresh();

private:
    ResetPasswordScreen& m_screen;
    FormTextField* m_login;
    FormTextField* m_code;
    FormTextField* m_password;
    FormTextField* m_confirm;
};

// A card at most 480 wide on the low surface: icon, title, introduction, the form, the error box, the submit
// button and "Back to sign in".
class ResetPasswordWide : public QWidget, public ResetPasswordLayout {
    Q_OBJECT
public:
    explicit ResetPasswordWide(ResetPasswordScreen& screen, QWidget* parent = nullptr);
    bool validate() override;
    void refresh() override;

private:
    ResetPasswordScreen& m_screen;
    QLabel* m_title;
    QLabel* m_intro;
    ResetPasswordForm* m_form;
    ErrorBox* m_error;
    BusyButton* m_submit;
    QPushButton* m_back;
};

// A bar with a back button and the title, the scrolling form, and the submit button in a bar at the foot.
class ResetPasswordMobile : public QWidget, public ResetPasswordLayout {
    Q_OBJECT
public:
    explicit ResetPasswordMobile(ResetPasswordScreen& screen, QWidget* parent = nullptr);
    bool validate() override;
    void refresh() override;

private:
    ResetPasswordScreen& m_screen;
    QToolButton* m_back;
    QLabel* m_title;
    QLabel* m_intro;
    ResetPasswordForm* m_form;
    ErrorBox* m_error;
    BusyButton* m_submit;
};

} // namespace quillora::sign_in
