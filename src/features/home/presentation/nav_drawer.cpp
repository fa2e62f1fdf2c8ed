#include "features/home/presentation/nav_drawer.h"

#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/brand_logo.h"
#include "core/widgets/kit.h"
#include "features/home/presentation/side_nav_tile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::home {

namespace {

class DrawerPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::themeColor(theme::ColorRole::surface));
        // Rounded on the open side only.
        painter.drawRoundedRect(QRectF(-28, 0, width() + 28, height()), 28, 28);
    }
};

} // namespace

NavDrawer::NavDrawer(const QString& closeText, QWidget* frame)
    : QWidget(frame)
    , m_panel(new DrawerPanel(this))
    , m_rows(nullptr)
{
    setObjectName(u"nav_drawer"_s);
    m_panel->setObjectName(u"nav_drawer_panel"_s);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 8, 8, 8);
    header->addWidget(new widgets::BrandLogo(24, true, std::nullopt, m_panel));
    header->addStretch(1);
    auto* closeButton = new QToolButton(m_panel);
    closeButton->setObjectName(u"drawer_close"_s);
    closeButton->setIcon(theme::Icon::icon(u"close"_s));
    closeButton->setIconSize(QSize(22, 22));
    closeButton->setAutoRaise(true);
    closeButton->setToolTip(closeText);
    connect(closeButton, &QToolButton::clicked, this, &NavDrawer::close);
    header->addWidget(closeButton);
    column->addLayout(header);
    column->addWidget(widgets::makeDivider(m_panel));
    auto* scroll = new QScrollArea(m_panel);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(8, 8, 8, 16);
    m_rows->setSpacing(2);
    m_rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    frame->installEventFilter(this);
    hide();
}

void NavDrawer::setItems(QList<NavItem> items, int selected)
{
    if (items != m_items) {
        qDeleteAll(m_tiles);
        m_tiles.clear();
        m_items = std::move(items);
        for (int index = 0; index < m_items.size(); ++index) {
            auto* tile = new SideNavTile(m_items.at(index), false, false, 0);
            tile->setObjectName(u"drawer_tile"_s);
            connect(tile, &SideNavTile::clicked, this, [this, index] { Q_EMIT itemSelected(index); });
            m_rows->insertWidget(index, tile);
            m_tiles.append(tile);
        }
    }
    for (int index = 0; index < m_tiles.size(); ++index)
        m_tiles.at(index)->setSelected(index == selected);
}

void NavDrawer::open()
{
    fit();
    show();
    raise();
}

void NavDrawer::close()
{
    hide();
}

void NavDrawer::fit()
{
    const QWidget* frame = parentWidget();
    setGeometry(frame->rect());
    const int width = std::min(276, int(window()->width() * 0.7));
    m_panel->setGeometry(0, 0, width, frame->height());
}

bool NavDrawer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        fit();
    return QWidget::eventFilter(watched, event);
}

void NavDrawer::mousePressEvent(QMouseEvent* event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
}

void NavDrawer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor scrim = theme::themeColor(theme::ColorRole::scrim);
    scrim.setAlphaF(0.32f);
    painter.fillRect(rect(), scrim);
}

} // namespace quillora::home
