#pragma once

#include "features/home/presentation/nav_item.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace quillora::home {

// One slot of the bottom bar: the icon in a capsule (filled while selected) with its count badge; the label is
// the tooltip and the accessible name.
class NavButton : public QAbstractButton {
    Q_OBJECT
public:
    NavButton(NavItem item, bool selected, int badge, QWidget* parent = nullptr);

    const NavItem& item() const { return m_item; }
    bool selected() const { return m_selected; }
    int badge() const { return m_badge; }
    void setSelected(bool selected);
    void setBadge(int badge);
    QSize sizeHint() const override { return {62, 62}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NavItem m_item;
    bool m_selected;
    int m_badge;
};

struct BottomNavInputs {
    // The same slots with the same labels: only the selection and the count may differ.
    bool sameSlots(const BottomNavInputs& other) const
    {
        return tabs == other.tabs && withMessages == other.withMessages && menuLabel == other.menuLabel
            && messagesLabel == other.messagesLabel && profileLabel == other.profileLabel;
    }

    QList<NavItem> tabs; // the section slots between Menu and Messages
    int selectedSlot = 0; // position in the slot list: Menu, the tabs, Messages (when present), Profile
    bool withMessages = true;
    int unreadCount = 0;
    QString menuLabel;
    QString messagesLabel;
    QString profileLabel;
};

// The bottom bar: Menu, one slot per tab, Messages (when present) and Profile, sharing the width equally, 62 px
// high on the surface colour with a line along its top edge.
class AppBottomNav : public QWidget {
    Q_OBJECT
public:
    explicit AppBottomNav(QWidget* parent = nullptr);

    void setInputs(BottomNavInputs inputs);
    const BottomNavInputs& inputs() const { return m_inputs; }
    // Every slot, in order.
    const QList<NavButton*>& slotButtons() const { return m_buttons; }

Q_SIGNALS:
    void menuClicked();
    void tabClicked(int tab);
    void messagesClicked();
    void profileClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    NavButton* addSlot(const NavItem& item, int badge, const QString& key);

    BottomNavInputs m_inputs;
    QList<NavButton*> m_buttons;
};

} // namespace quillora::home
