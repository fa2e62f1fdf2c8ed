#pragma once

#include "features/sign_in/sign_in_screen.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace quillora::widgets {
class BrandLogo;
}

namespace quillora::sign_in {

class BrandPanel;
class BusyButton;
class ErrorBox;
class FormTextField;
class RememberBox;
class ScreenControls;

// The sign-in screen on wide windows: the brand panel beside the form from 840 pixels on, the form alone (with
// the logo above it) below that.
class SignInWide : public QWidget, public SignInLayout {
    Q_OBJECT
public:
    static constexpr int brandPanelFrom = 840;

    explicit SignInWide(SignInScreen& screen, QWidget* parent = nullptr);

    bool validate() override;
    void refresh() override;
    bool brandPanelShown() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);

    SignInScreen& m_screen;
    BrandPanel* m_brand;
    widgets::BrandLogo* m_logo;
    QLabel* m_heading;
    QLabel* m_subtitle;
    FormTextField* m_identifier;
    FormTextField* m_password;
    RememberBox* m_remember;
    ErrorBox* m_error;
    BusyButton* m_submit;
    QPushButton* m_createAccount;
    QPushButton* m_reset;
    ScreenControls* m_controls;
};

} // namespace quillora::sign_in
