/*
 * Lays widgets out in one or two columns by the current width, regridding on a resize only when
 * the column count changes.
 */
#include "core/widgets/two_column_grid.h"

#include <QGridLayout>
#include <QResizeEvent>

namespace quillora::widgets {

TwoColumnGrid::TwoColumnGrid(bool twoColumns, QWidget* parent, int twoColumnsFrom)
    : QWidget(parent)
    , m_twoColumns(twoColumns)
    , m_twoColumnsFrom(twoColumnsFrom)
    , m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(16);
}

void TwoColumnGrid::setItems(QList<QWidget*> items)
{
    // One of the old items may be what asked for the new ones: they go once its signal is done.
    for (QWidget* item : std::as_const(m_items)) {
        m_grid->removeWidget(item);
        item->hide();
        item->setParent(nullptr);
        item->deleteLater();
    }
    m_items = std::move(items);
    // No layout has 0 columns, so place() cannot return early and the new items are placed even
    // when the count stays the same.
    m_columns = 0;
    place();
}

void TwoColumnGrid::place()
{
    const int columns = m_twoColumns && width() >= m_twoColumnsFrom ? 2 : 1;
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (QWidget* item : std::as_const(m_items))
        m_grid->removeWidget(item);
    // Fills row by row: with two columns, the fourth item (index 3) goes to row 1, column 1.
    for (int i = 0; i < m_items.size(); ++i)
        m_grid->addWidget(m_items[i], i / columns, i % columns, Qt::AlignTop);
    m_grid->setColumnStretch(0, 1);
    // An empty second column must lose its stretch, or it would still take half the width.
    m_grid->setColumnStretch(1, columns == 2 ? 1 : 0);
}

void TwoColumnGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

} // namespace quillora::widgets
