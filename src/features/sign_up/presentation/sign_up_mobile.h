#pragma once

#include "features/sign_up/presentation/sign_up_screen.h"

#include <QList>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace quillora::legal {
class ConsentCheckbox;
}
namespace quillora::sign_in {
class BusyButton;
class ErrorBox;
} // namespace quillora::sign_in

namespace quillora::sign_up {

class ConfirmPanel;
class KindCard;
class SignUpFields;

// The sign-up screen on narrow windows: one full-window screen at a time, choose the kind, fill in the details
// (with "Create account" fixed at the foot in the kind's colour), or check your e-mail. It keeps no state of its
// own: everything comes from the screen.
class SignUpMobile : public QWidget, public SignUpLayout {
    Q_OBJECT
public:
    explicit SignUpMobile(SignUpScreen& screen, QWidget* parent = nullptr);

    bool validate() override;
    void refresh() override;
    QSize minimumSizeHint() const override { return {0, 0}; }

private:
    QWidget* makeStepBar(QLabel*& label, QProgressBar*& bar);

    SignUpScreen& m_screen;
    QStackedLayout* m_pages;
    QWidget* m_choosePage;
    QWidget* m_detailsPage;
    ConfirmPanel* m_confirm;
    QLabel* m_chooseStep;
    QProgressBar* m_chooseBar;
    QLabel* m_title;
    QLabel* m_subtitle;
    QList<KindCard*> m_rows;
    QPushButton* m_chooseSignIn;
    QToolButton* m_back;
    QLabel* m_kindIcon;
    QLabel* m_kindTitle;
    QLabel* m_detailsStep;
    QProgressBar* m_detailsBar;
    SignUpFields* m_fields;
    legal::ConsentCheckbox* m_consent;
    sign_in::ErrorBox* m_error;
    QPushButton* m_detailsSignIn;
    sign_in::BusyButton* m_submit;
};

} // namespace quillora::sign_up
