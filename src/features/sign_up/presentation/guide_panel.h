#pragma once

#include <QList>
#include <QWidget>

class QLabel;

namespace quillora::widgets {
class IconView;
}

namespace quillora::sign_up {

class SignUpScreen;

// The panel beside the wide sign-up form, all in white on the brand backdrop: the logo, then the headline and
// the introduction while no kind is chosen, or the chosen kind's icon, title, blurb and three bullets; the maker's
// line at the foot.
class GuidePanel : public QWidget {
    Q_OBJECT
public:
    explicit GuidePanel(SignUpScreen& screen, QWidget* parent = nullptr);
    void refresh();

private:
    SignUpScreen& m_screen;
    QWidget* m_intro;
    QLabel* m_headline;
    QLabel* m_introText;
    QWidget* m_kindPart;
    QWidget* m_iconHolder;
    QLabel* m_kindTitle;
    QLabel* m_kindBlurb;
    QList<QLabel*> m_bullets;
};

} // namespace quillora::sign_up
