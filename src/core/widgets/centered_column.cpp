/*
 * Nests a width-limited column inside stretches inside a scroll area, so that spare room is shared
 * around the column and missing height is scrolled. Callers add their widgets to the layout that
 * column() returns.
 */
#include "core/widgets/centered_column.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillora::widgets {

CenteredColumn::CenteredColumn(int maxWidth, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content grows with the viewport; without this the stretches would have no spare room to
    // share.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("scrollContent"));
    auto* rows = new QVBoxLayout(area);
    rows->setContentsMargins(24, 24, 24, 24);
    rows->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* holder = new QWidget(area);
    holder->setMaximumWidth(maxWidth);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(holder);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    // The large factor lets the column take nearly all the width until its maximum. With a maximum
    // of 420 and 952 available, the remaining 532 is split into 266 on each side.
    row->addWidget(holder, 100);
    row->addStretch(1);
    rows->addLayout(row);
    rows->addStretch(1);
    scroll->setWidget(area);
}

} // namespace quillora::widgets
