#pragma once

#include "features/home/presentation/nav_item.h"

#include <QList>
#include <QWidget>

#include <optional>

class QScrollArea;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace quillora::home {

class SideNavTile;

// A row of the side navigation: a heading, or the position of an item.
struct SideNavRow {
    std::optional<QString> heading;
    std::optional<int> index;
    friend bool operator==(const SideNavRow&, const SideNavRow&) = default;
};

struct SideNavInputs {
    QList<NavItem> items;
    QList<SideNavRow> rows;
    int selectedIndex = -1;
    bool collapsed = false;
    QList<int> foldGroup; // positions of the foldable group's members
    QString foldGroupLabel;
    QString foldGroupIcon;
    std::optional<int> messagesIndex;
    int unreadCount = 0;
    QString collapseText; // the toggle's text and tooltip in the full column
    QString expandText; // its tooltip in the rail

    // The same rows, texts and shape: only the selection and the unread count may differ.
    bool sameRows(const SideNavInputs& other) const
    {
        return items == other.items && rows == other.rows && collapsed == other.collapsed
            && foldGroup == other.foldGroup && foldGroupLabel == other.foldGroupLabel
            && foldGroupIcon == other.foldGroupIcon && messagesIndex == other.messagesIndex
            && collapseText == other.collapseText && expandText == other.expandText;
    }
};

// The left-hand column of the wide shell: the rows under their headings, the foldable group, and the toggle
// between the full column (248 px) and the icon rail (72 px). It never changes `collapsed` itself: it asks
// through toggleRequested and the shell gives it new inputs.
class SideNav : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRailWidth = 72;
    static constexpr int kColumnWidth = 248;

    explicit SideNav(QWidget* parent = nullptr);

    void setInputs(SideNavInputs inputs);
    const SideNavInputs& inputs() const { return m_inputs; }

    // The group's open flag: none until the user opens or closes the group. The shell hands it to the column
    // that replaces this one.
    std::optional<bool> openFlag() const { return m_open; }
    void setOpenFlag(std::optional<bool> open);
    // How far the column is scrolled down, in pixels; the shell hands it to the column that replaces this one.
    int scrollPosition() const;
    void setScrollPosition(int position);
    // The section rows shown now, in order, with the item position each stands for.
    QList<SideNavTile*> tiles() const;
    int tileIndex(const SideNavTile* tile) const;
    SideNavTile* foldHeader() const { return m_foldHeader; }
    QToolButton* toggleButton() const { return m_toggle; }

Q_SIGNALS:
    void sectionSelected(int index);
    void toggleRequested(bool collapsed);
    void openFlagChanged(bool open);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    bool groupOpen(const SideNavInputs& inputs) const;
    void addHeading(QVBoxLayout* column, const QString& text);
    void addTile(QVBoxLayout* column, int index, bool sub);
    void addFoldHeader(QVBoxLayout* column, bool open);
    void animateWidth();
    void refreshToggle();

    SideNavInputs m_inputs;
    std::optional<bool> m_open;
    QScrollArea* m_scroll;
    QToolButton* m_toggle;
    QVariantAnimation* m_widthAnimation;
    SideNavTile* m_foldHeader = nullptr;
    QList<std::pair<SideNavTile*, int>> m_tiles;
    bool m_hasInputs = false;
};

} // namespace quillora::home
