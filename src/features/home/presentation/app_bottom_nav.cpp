/*
 * Draws the bottom bar and keeps one button per slot in step with the inputs it is given.
 * setInputs compares the new inputs with the old ones: equal slots are only updated in place,
 * anything else goes through rebuild, which makes the buttons again and connects their clicks.
 * Slot positions count from Menu at 0, so the tabs start at 1 and Profile comes last.
 */
#include "features/home/presentation/app_bottom_nav.h"

#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "features/home/presentation/nav_paint.h"

#include <QHBoxLayout>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace quillora::home {

NavButton::NavButton(NavItem item, bool selected, int badge, QWidget* parent)
    : QAbstractButton(parent)
    , m_item(std::move(item))
    , m_selected(selected)
    , m_badge(badge)
{
    // The bar owns the selection: a click only emits clicked, and the capsule changes when
    // setSelected is called.
    setCheckable(false);
    setToolTip(m_item.label);
    setAccessibleName(m_item.label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(62);
}

void NavButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void NavButton::setBadge(int badge)
{
    if (badge == m_badge)
        return;
    m_badge = badge;
    update();
}

void NavButton::paintEvent(QPaintEvent*)
{
    using theme::ColorRole;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 62 by 34 capsule is centred, so a slot 100 px wide and 62 px high has it at x 19, y 14.
    const QRectF capsule((width() - 62) / 2.0, (height() - 34) / 2.0, 62, 34);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::themeColor(ColorRole::secondaryContainer));
        painter.drawRoundedRect(capsule, 17, 17);
    }
    const QRectF iconRect(capsule.center().x() - 12, capsule.center().y() - 12, 24, 24);
    theme::Icon::paint(painter, iconRect, m_selected ? m_item.selectedIcon : m_item.icon,
        theme::themeColor(m_selected ? ColorRole::onSecondaryContainer : ColorRole::onSurfaceVariant));
    paintCountBadge(painter, iconRect.topRight(), m_badge);
}

AppBottomNav::AppBottomNav(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"bottom_nav"_s);
    setFixedHeight(62);
    auto* row = new QHBoxLayout(this);
    // The pixel left free at the top is the one paintEvent fills with the line.
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);
}

void AppBottomNav::setInputs(BottomNavInputs inputs)
{
    // The slots stay when only the selection or the count changes.
    const bool sameSlots = !m_buttons.isEmpty() && inputs.sameSlots(m_inputs);
    m_inputs = std::move(inputs);
    if (!sameSlots) {
        rebuild();
        return;
    }
    for (int slot = 0; slot < m_buttons.size(); ++slot)
        m_buttons.at(slot)->setSelected(slot == m_inputs.selectedSlot);
    // Messages follows Menu and the tabs: with two tabs it is slot 3 and Profile slot 4.
    if (m_inputs.withMessages)
        m_buttons.at(m_inputs.tabs.size() + 1)->setBadge(m_inputs.unreadCount);
}

NavButton* AppBottomNav::addSlot(const NavItem& item, int badge, const QString& key)
{
    // The button is not in the list yet, so the list's size is the position this slot will get;
    // slots must be added in display order.
    auto* button = new NavButton(item, m_buttons.size() == m_inputs.selectedSlot, badge, this);
    if (!key.isEmpty())
        button->setObjectName(key);
    layout()->addWidget(button);
    m_buttons.append(button);
    return button;
}

void AppBottomNav::rebuild()
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    connect(addSlot({u"menu"_s, m_inputs.menuLabel, u"menu_open"_s}, 0, u"nav_menu"_s), &NavButton::clicked, this,
        &AppBottomNav::menuClicked);
    // The signal carries the tab's own position, without Menu: the first tab emits 0 although it
    // is slot 1.
    for (int tab = 0; tab < m_inputs.tabs.size(); ++tab)
        connect(
            addSlot(m_inputs.tabs.at(tab), 0, {}), &NavButton::clicked, this, [this, tab] { Q_EMIT tabClicked(tab); });
    if (m_inputs.withMessages)
        connect(addSlot({u"chat_bubble_outline"_s, m_inputs.messagesLabel, u"chat_bubble"_s}, m_inputs.unreadCount,
                    u"nav_messages"_s),
            &NavButton::clicked, this, &AppBottomNav::messagesClicked);
    connect(addSlot({u"person_outline"_s, m_inputs.profileLabel, u"person"_s}, 0, u"nav_profile"_s),
        &NavButton::clicked, this, &AppBottomNav::profileClicked);
}

void AppBottomNav::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::themeColor(theme::ColorRole::surface));
    painter.fillRect(QRect(0, 0, width(), 1), theme::themeColor(theme::ColorRole::outlineVariant));
}

} // namespace quillora::home
