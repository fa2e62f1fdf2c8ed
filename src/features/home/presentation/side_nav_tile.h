#pragma once

#include "features/home/presentation/nav_item.h"

#include <QAbstractButton>

namespace quillora::home {

// One row of the side navigation (and of the drawer): the selection bar, the icon with its count badge and the
// label, or the icon alone in the rail (the label then becomes the tooltip).
class SideNavTile : public QAbstractButton {
    Q_OBJECT
public:
    SideNavTile(NavItem item, bool selected, bool collapsed, int badge, QWidget* parent = nullptr);

    const NavItem& item() const { return m_item; }
    bool selected() const { return m_selected; }
    bool collapsed() const { return m_collapsed; }
    int badge() const { return m_badge; }
    bool hovered() const { return m_hovered; }
    // Extra inset on the left (members of the fold group in the full column).
    void setIndent(int indent);
    void setSelected(bool selected);
    void setBadge(int badge);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    NavItem m_item;
    bool m_selected;
    bool m_collapsed;
    int m_badge;
    int m_indent = 0;
    bool m_hovered = false;
};

} // namespace quillora::home
