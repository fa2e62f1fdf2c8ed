#pragma once

#include "features/sign_in/presentation/sign_in_controls.h"
#include "features/sign_in/presentation/sign_in_screen.h"

#include <QWidget>

namespace quillora::widgets {
class BrandLogo;
}

namespace quillora::sign_in {

class BrandPanel;
class FormTextField;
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
    FormTextField* m_identifier;
    SignInControls m_shown;
    ScreenControls* m_controls;
};

} // namespace quillora::sign_in
