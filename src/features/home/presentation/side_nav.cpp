#include "features/home/presentation/side_nav.h"

#include "core/adaptive/motion.h"
#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"
#include "features/home/presentation/nav_paint.h"
#include "features/home/presentation/side_nav_tile.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace quillora::home {

SideNav::SideNav(QWidget* parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_toggle(new QToolButton(this))
    , m_widthAnimation(new QVariantAnimation(this))
{
    setObjectName(u"side_nav"_s);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(widgets::makeDivider(this));
    m_toggle->setObjectName(u"sidebar_toggle"_s);
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setAutoRaise(true);
    m_toggle->setIconSize(QSize(20, 20));
    m_toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_toggle->setStyleSheet(u"QToolButton { padding: 10px 14px; border-radius: 12px; text-align: left; }"_s);
    auto* toggleRow = new QHBoxLayout;
    toggleRow->setContentsMargins(8, 8, 8, 8);
    toggleRow->addWidget(m_toggle);
    layout->addLayout(toggleRow);
    connect(m_toggle, &QToolButton::clicked, this, [this] { Q_EMIT toggleRequested(!m_inputs.collapsed); });

    m_widthAnimation->setDuration(180);
    m_widthAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_widthAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& width) { setFixedWidth(width.toInt()); });
    setFixedWidth(kColumnWidth);
}

void SideNav::setInputs(SideNavInputs inputs)
{
    const bool widthChanges = !m_hasInputs || inputs.collapsed != m_inputs.collapsed;
    const bool first = !m_hasInputs;
    // The tiles stay when only the selection or the unread count changes and the group stays as open.
    const bool inPlace = m_hasInputs && inputs.sameRows(m_inputs) && groupOpen(inputs) == groupOpen(m_inputs);
    m_inputs = std::move(inputs);
    m_hasInputs = true;
    if (inPlace) {
        for (const auto& [tile, index] : m_tiles) {
            tile->setSelected(index == m_inputs.selectedIndex);
            const bool messages = m_inputs.messagesIndex && *m_inputs.messagesIndex == index;
            tile->setBadge(messages ? m_inputs.unreadCount : 0);
        }
        return;
    }
    rebuild();
    refreshToggle();
    if (first)
        setFixedWidth(m_inputs.collapsed ? kRailWidth : kColumnWidth);
    else if (widthChanges)
        animateWidth();
}

void SideNav::animateWidth()
{
    const int target = m_inputs.collapsed ? kRailWidth : kColumnWidth;
    m_widthAnimation->stop();
    if (!adaptive::animationsEnabled()) {
        setFixedWidth(target);
        return;
    }
    m_widthAnimation->setStartValue(width());
    m_widthAnimation->setEndValue(target);
    m_widthAnimation->start();
}

void SideNav::refreshToggle()
{
    const bool collapsed = m_inputs.collapsed;
    m_toggle->setIcon(theme::Icon::icon(collapsed ? u"keyboard_double_arrow_right"_s : u"keyboard_double_arrow_left"_s,
        theme::ColorRole::onSurfaceVariant));
    m_toggle->setText(collapsed ? QString() : m_inputs.collapseText);
    m_toggle->setToolButtonStyle(collapsed ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    m_toggle->setToolTip(collapsed ? m_inputs.expandText : m_inputs.collapseText);
}

void SideNav::setOpenFlag(std::optional<bool> open)
{
    m_open = open;
    if (m_hasInputs)
        rebuild();
}

QList<SideNavTile*> SideNav::tiles() const
{
    QList<SideNavTile*> list;
    for (const auto& [tile, index] : m_tiles)
        list.append(tile);
    return list;
}

int SideNav::tileIndex(const SideNavTile* tile) const
{
    for (const auto& [shown, index] : m_tiles)
        if (shown == tile)
            return index;
    return -1;
}

void SideNav::rebuild()
{
    m_tiles.clear();
    m_foldHeader = nullptr;
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);

    const bool open = groupOpen(m_inputs);
    bool headerShown = false;
    for (const SideNavRow& row : m_inputs.rows) {
        if (!row.index) {
            addHeading(column, row.heading.value_or(QString()));
            continue;
        }
        const int index = *row.index;
        if (!m_inputs.foldGroup.contains(index)) {
            addTile(column, index, false);
            continue;
        }
        if (!m_inputs.collapsed && !headerShown) {
            addFoldHeader(column, open);
            headerShown = true;
        }
        if (m_inputs.collapsed || open)
            addTile(column, index, true);
    }
    column->addStretch(1);
    // New rows (a new language, a group opened) keep the column where it was scrolled to, once the new rows
    // give the scroll bar its range again.
    const int kept = scrollPosition();
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    setScrollPosition(kept);
}

int SideNav::scrollPosition() const
{
    return m_scroll->verticalScrollBar()->value();
}

void SideNav::setScrollPosition(int position)
{
    QScrollBar* bar = m_scroll->verticalScrollBar();
    bar->setValue(position);
    if (position <= 0 || bar->maximum() >= position)
        return;
    // The rows are laid out later: the position is taken once the scroll bar's range holds it.
    auto* restore = new QObject(m_scroll->widget());
    connect(bar, &QScrollBar::rangeChanged, restore, [bar, position, restore](int, int maximum) {
        bar->setValue(qMin(position, maximum));
        if (maximum >= position)
            restore->deleteLater();
    });
    QTimer::singleShot(500, restore, &QObject::deleteLater);
}

bool SideNav::groupOpen(const SideNavInputs& inputs) const
{
    return m_open.value_or(inputs.foldGroup.contains(inputs.selectedIndex));
}

void SideNav::addHeading(QVBoxLayout* column, const QString& text)
{
    if (m_inputs.collapsed) {
        auto* divider = widgets::makeDivider();
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(12, 8, 12, 8);
        row->addWidget(divider);
        column->addWidget(holder);
        return;
    }
    column->addSpacing(16 - column->spacing());
    auto* label = new QLabel(text.toUpper());
    label->setObjectName(u"sidebar_heading"_s);
    QFont font = theme::textFont(theme::TextStyle::labelMedium);
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, withAlpha(theme::themeColor(theme::ColorRole::onSurfaceVariant), 0.75));
    label->setPalette(palette);
    label->setContentsMargins(14, 0, 0, 0);
    column->addWidget(label);
    column->addSpacing(6 - column->spacing());
}

void SideNav::addTile(QVBoxLayout* column, int index, bool sub)
{
    if (index < 0 || index >= m_inputs.items.size())
        return;
    const int badge = m_inputs.messagesIndex && *m_inputs.messagesIndex == index ? m_inputs.unreadCount : 0;
    auto* tile = new SideNavTile(m_inputs.items.at(index), index == m_inputs.selectedIndex, m_inputs.collapsed, badge);
    tile->setObjectName(u"sidebar_tile"_s);
    if (sub && !m_inputs.collapsed)
        tile->setIndent(18);
    connect(tile, &SideNavTile::clicked, this, [this, index] { Q_EMIT sectionSelected(index); });
    column->addWidget(tile);
    m_tiles.append({tile, index});
}

void SideNav::addFoldHeader(QVBoxLayout* column, bool open)
{
    const NavItem item {m_inputs.foldGroupIcon, m_inputs.foldGroupLabel, m_inputs.foldGroupIcon};
    auto* header = new SideNavTile(item, false, false, 0);
    header->setObjectName(u"sidebar_fold"_s);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 10, 0);
    row->addStretch(1);
    auto* chevron = new widgets::IconView(open ? u"expand_less"_s : u"expand_more"_s, 20);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    connect(header, &SideNavTile::clicked, this, [this, open] {
        m_open = !open;
        rebuild();
        Q_EMIT openFlagChanged(!open);
    });
    column->addWidget(header);
    m_foldHeader = header;
}

void SideNav::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::themeColor(theme::ColorRole::surfaceContainerLow));
}

} // namespace quillora::home
