#pragma once

#include "features/home/presentation/top_bar.h"

#include <QWidget>

#include <memory>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::home {

class AppBottomNav;
class NavDrawer;
class SideNav;

// The frame of desktop windows: the top bar above the content, with the side navigation beside it on wide
// windows, or the bottom bar below it and the drawer over it on narrow ones. Built once per shape; the shell
// gives the navigation new inputs as the user moves between sections.
class DesktopFrame : public QWidget {
    Q_OBJECT
public:
    // `content` is the banners and the page column; the frame takes it as a child.
    DesktopFrame(TopBarInputs bar, std::shared_ptr<const l10n::AppLocalizations> texts, bool wide, QWidget* content,
        QWidget* parent = nullptr);

    bool isWide() const { return m_sideNav != nullptr; }
    TopBar* topBar() const { return m_topBar; }
    SideNav* sideNav() const { return m_sideNav; } // wide windows only
    AppBottomNav* bottomNav() const { return m_bottom; } // narrow windows only
    NavDrawer* drawer() const { return m_drawer; } // narrow windows only

private:
    TopBar* m_topBar;
    SideNav* m_sideNav = nullptr;
    AppBottomNav* m_bottom = nullptr;
    NavDrawer* m_drawer = nullptr;
};

} // namespace quillora::home
