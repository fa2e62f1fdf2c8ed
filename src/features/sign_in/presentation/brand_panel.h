#pragma once

#include <QWidget>

class QLabel;

namespace quillora::sign_in {

class SignInScreen;

// The dark panel beside the wide sign-in form: the brand backdrop, the logo, the headline, three points and the
// maker's line.
class BrandPanel : public QWidget {
    Q_OBJECT
public:
    explicit BrandPanel(SignInScreen& screen, QWidget* parent = nullptr);
    void refresh();

private:
    SignInScreen& m_screen;
    QLabel* m_headline;
    QLabel* m_subtitle;
    QList<QLabel*> m_points;
};

} // namespace quillora::sign_in
