#pragma once

#include <QLocale>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace quillora::widgets {
class BrandBackdrop;
}

namespace quillora::bootstrap {

// The screen at "/" while the sign-in state is not known: the logo, the product's name, its tagline and a
// progress bar on the brand backdrop; centred at most 420 wide in a window at least 600 wide, spread over
// the height on a narrower one.
class BootstrapScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideFrom = 600;

    explicit BootstrapScreen(QWidget* parent = nullptr);
    bool isWide() const { return m_wide; }
    QString taglineText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild(bool wide);
    void applyColors();
    // The progress bar's track and bar in the colours of the theme shown now.
    void colorProgress();

    QWidget* m_host;
    widgets::BrandBackdrop* m_backdrop;
    QPointer<QWidget> m_content;
    QPointer<QLabel> m_tagline;
    QPointer<QProgressBar> m_progress;
    QLocale m_locale {QLocale::English};
    bool m_wide = true;
};

} // namespace quillora::bootstrap
