/*
 * Draws a navigation row from a handful of stored values and reports the size it needs. The
 * setters store a value and schedule a repaint, and paintEvent derives colours, icon and positions
 * from those values each time. The offsets in sizeHint and paintEvent describe the same layout and
 * have to change together.
 */
#include "features/home/presentation/side_nav_tile.h"

#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "features/home/presentation/nav_paint.h"

#include <QFontMetrics>
#include <QPainter>

namespace quillora::home {

namespace {
constexpr int kIconSize = 21;
constexpr int kRowHeight = 41; // 10 above and below the 21 px icon
} // namespace

SideNavTile::SideNavTile(NavItem item, bool selected, bool collapsed, int badge, QWidget* parent)
    : QAbstractButton(parent)
    , m_item(std::move(item))
    , m_selected(selected)
    , m_collapsed(collapsed)
    , m_badge(badge)
{
    setText(m_item.label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Tab reaches the row, but a click doesn't move the keyboard focus to it.
    setFocusPolicy(Qt::TabFocus);
    if (m_collapsed)
        setToolTip(m_item.label);
    setAccessibleName(m_item.label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The indent is part of the full row's size hint, so the layout is told as well as the paint; a
// collapsed row ignores it.
void SideNavTile::setIndent(int indent)
{
    m_indent = indent;
    updateGeometry();
    update();
}

void SideNavTile::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void SideNavTile::setBadge(int badge)
{
    if (badge == m_badge)
        return;
    m_badge = badge;
    update();
}

// Full row: 8 inset, 4 bar, 8 gap, icon, 16 gap, label, 8 margin. A 60 px label without indent
// gives 57 + 60 + 8 = 125, and paintEvent starts the label at the same 57.
QSize SideNavTile::sizeHint() const
{
    if (m_collapsed)
        return {kIconSize + 20, kRowHeight};
    const QFontMetrics metrics(font());
    return {8 + 4 + 8 + kIconSize + 16 + metrics.horizontalAdvance(m_item.label) + 8 + m_indent, kRowHeight};
}

void SideNavTile::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SideNavTile::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SideNavTile::paintEvent(QPaintEvent*)
{
    using theme::ColorRole;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    if (m_selected || m_hovered) {
        painter.setPen(Qt::NoPen);
        // Selection wins over hover, so a selected row keeps its fill under the pointer.
        painter.setBrush(m_selected ? theme::themeColor(ColorRole::primaryContainer)
                                    : withAlpha(theme::themeColor(ColorRole::onSurface), 0.06));
        painter.drawRoundedRect(area, 12, 12);
    }
    const QString icon = m_selected ? m_item.selectedIcon : m_item.icon;
    const QColor iconColor = theme::themeColor(m_selected ? ColorRole::primary : ColorRole::onSurfaceVariant);
    const double top = (height() - kIconSize) / 2.0;
    if (m_collapsed) {
        const QRectF iconRect((width() - kIconSize) / 2.0, top, kIconSize, kIconSize);
        theme::Icon::paint(painter, iconRect, icon, iconColor);
        paintCountBadge(painter, iconRect.topRight(), m_badge);
        return;
    }
    double x = 8 + m_indent;
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::themeColor(ColorRole::primary));
        painter.drawRoundedRect(QRectF(x, (height() - 20) / 2.0, 4, 20), 4, 4);
    }
    // The bar's 4 px and the gap are skipped even when no bar is drawn, so icon and label stay put
    // when the selection changes.
    x += 4 + 8;
    const QRectF iconRect(x, top, kIconSize, kIconSize);
    theme::Icon::paint(painter, iconRect, icon, iconColor);
    paintCountBadge(painter, iconRect.topRight(), m_badge);
    x += kIconSize + 16;
    QFont font = painter.font();
    font.setPixelSize(14);
    font.setWeight(m_selected ? QFont::Bold : QFont::Medium);
    painter.setFont(font);
    painter.setPen(theme::themeColor(m_selected ? ColorRole::onPrimaryContainer : ColorRole::onSurfaceVariant));
    const QRectF textRect(x, 0, width() - x - 8, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(font).elidedText(m_item.label, Qt::ElideRight, int(textRect.width())));
}

} // namespace quillora::home
