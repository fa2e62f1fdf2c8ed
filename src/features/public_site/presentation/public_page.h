#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quillora::l10n {
class AppLocalizations;
}
namespace quillora::widgets {
class BrandLogo;
}
namespace quillora::sign_in {
class ScreenControls;
}

namespace quillora::public_site {

// Navigation by location ("/sign-up", "/legal/privacy", ...).
using Go = std::function<void(const QString& location)>;

struct PublicNavItem {
    QString label;
    std::function<void()> action;
};

// The navigation bar of the public pages: the logo (with the name from 760 pixels on), the page's items as buttons
// from 1040 on and in a "More" menu below, the language menu and the theme toggle, "Sign in" from 620 on and
// "Get started".
class PublicTopNav : public QWidget {
    Q_OBJECT
public:
    PublicTopNav(QList<PublicNavItem> items, const l10n::AppLocalizations& texts, Go go, QWidget* parent = nullptr);
    // Lays the bar out for a window `width` wide.
    void arrange(int width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Go m_go;
    widgets::BrandLogo* m_logoWithName;
    widgets::BrandLogo* m_mark;
    QList<QPushButton*> m_itemButtons;
    QToolButton* m_more;
    sign_in::ScreenControls* m_controlsWithCode;
    sign_in::ScreenControls* m_controls;
    QPushButton* m_signIn;
};

// The frame every public page shares: one vertical scroll holding the navigation bar, the page's sections and the
// footer with the legal documents in the interface language.
class PublicPage : public QWidget {
    Q_OBJECT
public:
    // `build` makes the page's items and sections in the language of `texts`; it runs again when the language
    // changes.
    using Build = std::function<void(PublicPage& page, const l10n::AppLocalizations& texts)>;

    PublicPage(Go go, Build build, QWidget* parent = nullptr);
    ~PublicPage() override;

    // Called from `build`.
    void setNavItems(QList<PublicNavItem> items) { m_items = std::move(items); }
    void addSection(QWidget* section);

    QScrollArea* scrollArea() const { return m_scroll; }
    const Go& go() const { return m_go; }
    // The width the window gives the page.
    int windowWidth() const;

Q_SIGNALS:
    void arranged(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild(const l10n::AppLocalizations& texts);

    Go m_go;
    Build m_build;
    QLocale m_locale;
    QList<PublicNavItem> m_items;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column = nullptr;
    PublicTopNav* m_nav = nullptr;
};

// A band of the full width in its colour (none: the window's), holding its child centred at most 1120 wide.
QWidget* publicSection(QWidget* child, const QString& objectName, const QString& background = {}, int vertical = 32);

} // namespace quillora::public_site
