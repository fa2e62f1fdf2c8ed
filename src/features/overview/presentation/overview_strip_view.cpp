/*
 * Keeps the strip and the widget below it in one body widget, which is hidden or shown as a whole.
 * The first present() creates the strip and later ones update it in place, while the widget below
 * is replaced each time.
 */
#include "features/overview/presentation/overview_strip_view.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace quillora::overview {

OverviewStripView::OverviewStripView(QWidget* parent)
    : QWidget(parent)
    , m_body(new QWidget(this))
    , m_column(new QVBoxLayout(m_body))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_body->hide();
}

void OverviewStripView::present(const QString& title, const QList<widgets::StatTile::Fields>& tiles, QWidget* below)
{
    m_tiles = tiles;
    if (!m_strip) {
        m_strip = new widgets::OverviewStrip(title, tiles, m_body);
        m_column->insertWidget(0, m_strip);
    } else {
        m_strip->setTiles(tiles);
        if (auto* label = m_strip->findChild<QLabel*>(QStringLiteral("overviewStripTitle")))
            label->setText(title);
    }
    // A caller has to pass a newly made widget each time, since the one shown until now is
    // destroyed here.
    delete m_below;
    m_below = below;
    if (below) {
        below->setParent(m_body);
        m_column->addWidget(below);
    }
    m_body->show();
}

void OverviewStripView::showNothing()
{
    m_tiles.clear();
    delete m_below;
    m_below = nullptr;
    m_body->hide();
}

void OverviewStripView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The tile texts were made for the old language, so they are built again rather than
    // translated in place.
    if (event->type() == QEvent::LanguageChange)
        render();
}

} // namespace quillora::overview
