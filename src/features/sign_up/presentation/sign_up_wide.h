#pragma once

#include "features/sign_up/presentation/sign_up_screen.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace quillora::widgets {
class BrandLogo;
class TwoColumnGrid;
} // namespace quillora::widgets
namespace quillora::legal {
class ConsentCheckbox;
}
namespace quillora::sign_in {
class BusyButton;
class ErrorBox;
class ScreenControls;
} // namespace quillora::sign_in

namespace quillora::sign_up {

class ConfirmPanel;
class GuidePanel;
class KindCard;
class SignUpFields;
class StepDots;

// The sign-up screen on wide windows: from 840 pixels on the guide panel (2 parts) beside the form area (3 parts),
// below that the form area alone with the logo at its top. The form area is centred, scrolls, and is at most 640
// wide; the language menu and the theme toggle float in the top right corner.
class SignUpWide : public QWidget, public SignUpLayout {
    Q_OBJECT
public:
    static constexpr int guidePanelFrom = 840;

    explicit SignUpWide(SignUpScreen& screen, QWidget* parent = nullptr);

    bool validate() override;
    void refresh() override;
    bool guidePanelShown() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    SignUpScreen& m_screen;
    GuidePanel* m_guide;
    widgets::BrandLogo* m_logo;
    QWidget* m_stepArea;
    StepDots* m_dots;
    QLabel* m_stepLabel;
    QWidget* m_choose;
    QLabel* m_title;
    QLabel* m_subtitle;
    widgets::TwoColumnGrid* m_cards;
    QList<KindCard*> m_kindCards;
    QWidget* m_details;
    QPushButton* m_change;
    QLabel* m_chip;
    QLabel* m_heading;
    SignUpFields* m_fields;
    legal::ConsentCheckbox* m_consent;
    sign_in::ErrorBox* m_error;
    sign_in::BusyButton* m_submit;
    QPushButton* m_signIn;
    ConfirmPanel* m_confirm;
    sign_in::ScreenControls* m_controls;
};

} // namespace quillora::sign_up
