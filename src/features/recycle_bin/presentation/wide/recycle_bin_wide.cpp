/*
 * Builds the wide form of the bin as a single card with a row per entry, in the order of the
 * props. The texts and the restore button come from BinLayout, so the two forms differ in
 * arrangement and not in content or action.
 */
#include "features/recycle_bin/presentation/wide/recycle_bin_wide.h"

#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::recycle_bin {

RecycleBinWide::RecycleBinWide(QWidget* parent)
    : BinLayout(parent)
{
    setObjectName(u"recycleBinWide"_s);
}

void RecycleBinWide::build(QVBoxLayout* column, const BinLayoutProps& props)
{
    // The parent is the scrolled body on which the column is installed, so the card and its rows
    // are deleted with the old content.
    auto* card = new QFrame(column->parentWidget());
    card->setObjectName(u"binCard"_s);
    card->setFrameShape(QFrame::StyledPanel);
    card->setMaximumWidth(960);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < props.entries.size(); ++i) {
        const BinEntry& entry = props.entries[i];
        // The divider goes before each row except the first, so three entries get two dividers and
        // none lies at the card's edge.
        if (i > 0)
            rows->addWidget(widgets::makeDivider(card));
        auto* row = new QWidget(card);
        row->setObjectName(u"binEntry"_s);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(14);
        auto* badge = new QFrame(row);
        badge->setObjectName(u"binBadge"_s);
        badge->setFixedSize(40, 40);
        // The radius is half the fixed size of 40, which makes the square a circle; change both
        // together. The selector needs the object name set above and keeps the style off the icon
        // inside.
        badge->setStyleSheet(u"#binBadge { border-radius: 20px; background: palette(alternate-base); }"_s);
        auto* badgeLayout = new QHBoxLayout(badge);
        badgeLayout->setContentsMargins(0, 0, 0, 0);
        badgeLayout->addWidget(
            new widgets::IconView(entry.icon, 22, theme::ColorRole::primary, badge), 0, Qt::AlignCenter);
        line->addWidget(badge, 0, Qt::AlignTop);
        line->addLayout(makeTexts(entry, row), 1);
        line->addWidget(makeRestoreButton(entry, props, row), 0, Qt::AlignVCenter);
        rows->addWidget(row);
    }
    column->addWidget(card, 0, Qt::AlignHCenter);
    card->setMinimumWidth(0);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace quillora::recycle_bin
