#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

namespace quillora::sign_in {

class SignInScreen;

// "Remember my password on this computer" with its help line; a tap on the texts flips it. Usable while busy.
class RememberBox : public QWidget {
    Q_OBJECT
public:
    explicit RememberBox(SignInScreen& screen, QWidget* parent = nullptr);
    void refresh();
    QCheckBox* checkBox() const { return m_box; }

protected:
    void mouseReleaseEvent(class QMouseEvent* event) override;

private:
    SignInScreen& m_screen;
    QCheckBox* m_box;
    QLabel* m_title;
    QLabel* m_help;
};

} // namespace quillora::sign_in
