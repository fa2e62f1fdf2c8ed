#pragma once

#include <QWidget>

class QLabel;

namespace quillora::sign_in {

class CardPreviewLayer;
class SignInScreen;

// The dark panel beside the wide sign-in form: the brand backdrop, a tilted report card picture, the logo, the
// headline, three points and the maker's line.
class BrandPanel : public QWidget {
    Q_OBJECT
public:
    explicit BrandPanel(SignInScreen& screen, QWidget* parent = nullptr);
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CardPreviewLayer* m_preview;
    SignInScreen& m_screen;
    QLabel* m_headline;
    QLabel* m_subtitle;
    QList<QLabel*> m_points;
};

} // namespace quillora::sign_in
