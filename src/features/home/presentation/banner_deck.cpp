/*
 * Stacks a fixed-height spacer (the room) above the page in a layout, and lays the strips over
 * that spacer outside the layout. place sizes the strips each time but the spacer only when the
 * page may move; the event filter and resizeEvent decide which of the two applies.
 */
#include "features/home/presentation/banner_deck.h"

#include <QEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::home {

BannerDeck::BannerDeck(const QList<QWidget*>& banners, QWidget* page, QWidget* parent)
    : QWidget(parent)
    , m_strips(new QWidget(this))
    , m_room(new QWidget(this))
    , m_page(page)
{
    setObjectName(u"shell_content"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_room->setObjectName(u"shell_banner_room"_s);
    m_room->setFixedHeight(0);
    column->addWidget(m_room);
    column->addWidget(page, 1);
    page->show();

    // Outside the deck's layout: the strips lie over its top, above the page.
    m_strips->setObjectName(u"shell_banners"_s);
    auto* strips = new QVBoxLayout(m_strips);
    strips->setContentsMargins(0, 0, 0, 0);
    strips->setSpacing(0);
    for (QWidget* banner : banners)
        strips->addWidget(banner);
    // The strips report a changed layout, such as a banner shown or hidden, and the page reports
    // the pointer leaving it.
    m_strips->installEventFilter(this);
    page->installEventFilter(this);
    m_strips->raise();
    place(true);
}

int BannerDeck::stripsHeight() const
{
    const QLayout* layout = m_strips->layout();
    // Wrapped text makes a strip taller in a narrower deck, so the height is asked for the current
    // width where the layout supports it.
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width()) : layout->totalSizeHint().height();
}

bool BannerDeck::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_strips && event->type() == QEvent::LayoutRequest)
        place(!m_page || !m_page->underMouse());
    else if (watched == m_page && event->type() == QEvent::Leave)
        place(true);
    return QWidget::eventFilter(watched, event);
}

void BannerDeck::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place(!m_page || !m_page->underMouse());
}

void BannerDeck::place(bool pageMayMove)
{
    const int height = stripsHeight();
    m_strips->setGeometry(0, 0, width(), height);
    // Nobody can be about to click a page that is not shown yet.
    if (pageMayMove || !isVisible())
        m_room->setFixedHeight(height);
}

} // namespace quillora::home
