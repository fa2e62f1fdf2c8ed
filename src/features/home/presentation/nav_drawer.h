#pragma once

#include "features/home/presentation/nav_item.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace quillora::home {

class SideNavTile;

// The navigation drawer of the narrow desktop frame: a panel over the frame's left side (70 % of the window,
// at most 276 px) with the product logo, a close button and one row per item, over a scrim that closes it.
class NavDrawer : public QWidget {
    Q_OBJECT
public:
    NavDrawer(const QString& closeText, QWidget* frame);

    // The rows and the selected one; the rows stay when the items do.
    void setItems(QList<NavItem> items, int selected);

    void open();
    void close();
    bool isOpen() const { return isVisible(); }
    QWidget* panel() const { return m_panel; }
    const QList<SideNavTile*>& tiles() const { return m_tiles; }

Q_SIGNALS:
    void itemSelected(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fit();

    QWidget* m_panel;
    QVBoxLayout* m_rows;
    QList<NavItem> m_items;
    QList<SideNavTile*> m_tiles;
};

} // namespace quillora::home
