#pragma once

#include <QLocale>
#include <QWidget>

class QMenu;
class QMenuBar;

namespace quillora::app {

// The in-window menu bar above a screen: File (Sign out when signed in, Quit Quillora), View (the theme
// switch and the interface languages) and Help (the legal documents), in the interface language.
class DesktopMenuBar : public QWidget {
    Q_OBJECT
public:
    explicit DesktopMenuBar(QWidget* child, QWidget* parent = nullptr);
    QMenuBar* menuBar() const { return m_bar; }

private:
    void rebuild();

    QMenuBar* m_bar;
    QLocale m_locale {QLocale::English};
    bool m_signedIn = false;
};

} // namespace quillora::app
