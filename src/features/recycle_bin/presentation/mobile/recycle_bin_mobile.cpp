/*
 * Builds the narrow form of the bin as a column of cards, one per entry in the order of the props.
 * The texts and the restore button come from BinLayout, which also supplies the scrolling body
 * around the cards.
 */
#include "features/recycle_bin/presentation/mobile/recycle_bin_mobile.h"

#include "core/widgets/icon_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::recycle_bin {

RecycleBinMobile::RecycleBinMobile(QWidget* parent)
    : BinLayout(parent)
{
    setObjectName(u"recycleBinMobile"_s);
}

void RecycleBinMobile::build(QVBoxLayout* column, const BinLayoutProps& props)
{
    for (const BinEntry& entry : props.entries) {
        // The column is already installed on the scrolled body, so its parent widget is that body
        // and the card is deleted with it.
        auto* card = new QFrame(column->parentWidget());
        card->setObjectName(u"binEntry"_s);
        card->setFrameShape(QFrame::StyledPanel);
        auto* body = new QVBoxLayout(card);
        body->setContentsMargins(14, 12, 14, 12);
        body->setSpacing(8);
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(new widgets::IconView(entry.icon, 22, theme::ColorRole::primary, card), 0, Qt::AlignTop);
        line->addLayout(makeTexts(entry, card), 1);
        body->addLayout(line);
        body->addWidget(makeRestoreButton(entry, props, card));
        column->addWidget(card);
    }
}

} // namespace quillora::recycle_bin
