#pragma once

#include "core/theme/typography.h"
#include "features/sign_in/presentation/reset_password_screen.h"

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

// The parts both layouts show the same way.
struct ResetPasswordParts {
    QLabel* title;
    QLabel* intro;
    ResetPasswordForm* form;
    ErrorBox* error;
    BusyButton* submit;

    ResetPasswordParts(ResetPasswordScreen& screen, theme::TextStyle titleStyle, bool smallError);
    void show(const ResetPasswordScreen& screen) const;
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
    ResetPasswordParts m_parts;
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
    ResetPasswordParts m_parts;
};

} // namespace quillora::sign_in
