#pragma once

#include "features/home/presentation/nav_item.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace quillora::home {

// One tile of the section grid: 92 px tall, at most 116 px wide.
class SectionGridTile : public QAbstractButton {
    Q_OBJECT
public:
    SectionGridTile(NavItem item, bool selected, bool quiet, QWidget* parent = nullptr);

    const NavItem& item() const { return m_item; }
    bool selected() const { return m_selected; }
    bool quiet() const { return m_quiet; }
    QSize sizeHint() const override { return {116, 92}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NavItem m_item;
    bool m_selected;
    bool m_quiet;
};

// A grid of every choice, for the Menu sheet: the selected choice filled, the quiet ones (reachable from the
// bottom bar too) with muted icons, the others in the primary colour. A tap closes the enclosing sheet with
// the tile's position as its result. Generic over the kind of choice: the caller maps positions to choices.
class SectionGrid : public QWidget {
    Q_OBJECT
public:
    // `selected`: position of the choice shown now, or -1; `quiet`: positions drawn muted.
    SectionGrid(QList<NavItem> items, int selected, QList<int> quiet, QWidget* parent = nullptr);

    const QList<SectionGridTile*>& tiles() const { return m_tiles; }

Q_SIGNALS:
    void chosen(int position);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QList<SectionGridTile*> m_tiles;
};

} // namespace quillora::home
