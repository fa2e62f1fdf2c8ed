#pragma once

#include <QString>

namespace quillora::home {

// One navigable entry of the side navigation, the drawer, the bottom bar and the section grid.
struct NavItem {
    QString icon;
    QString label;
    QString selectedIcon;
    friend bool operator==(const NavItem&, const NavItem&) = default;
};

} // namespace quillora::home
