/*
 * Builds the wide editor once, in the constructor: the sections made from the props become cards
 * in a scrolling column that ends with the two buttons. Clicks go to the callbacks taken from the
 * props, and setBusy later switches only the buttons, leaving the fields as they are.
 */
#include "features/school/presentation/wide/school_edit_wide.h"

#include "core/theme/icon.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::school {

SchoolEditWide::SchoolEditWide(const SchoolEditProps& props, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"schoolEditWide"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    // The scroll area stretches its content to the viewport only up to this maximum.
    content->setMaximumWidth(960);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(16);
    for (const SchoolEditSection& section : schoolEditSections(props, content)) {
        auto* card = new QFrame(content);
        card->setObjectName(u"schoolEditSection"_s);
        card->setFrameShape(QFrame::StyledPanel);
        auto* body = new QVBoxLayout(card);
        body->setContentsMargins(16, 16, 16, 16);
        body->setSpacing(12);
        body->addWidget(makeSectionHeader(section, card));
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(12);
        const qsizetype items = section.items.size();
        for (qsizetype i = 0; i < items; ++i) {
            QWidget* item = section.items[i];
            // The items were made with the whole content as parent; each now belongs to the card
            // that shows it.
            item->setParent(card);
            // A last item with an even index has no neighbour, so it spans both columns. Of five
            // items, index 4 lands in row 2, column 0 and spans two; of four, index 3 lands in row
            // 1, column 1 and spans one.
            const bool alone = i == items - 1 && i % 2 == 0;
            grid->addWidget(item, int(i / 2), int(i % 2), 1, alone ? 2 : 1);
        }
        body->addLayout(grid);
        column->addWidget(card);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text, content);
    m_cancel->setObjectName(u"schoolEditCancel"_s);
    // The callback is copied because props is only a reference and may be gone by the time of the
    // click. An empty callback makes the click do nothing.
    connect(m_cancel, &QPushButton::clicked, this, [cancel = props.cancel] {
        if (cancel)
            cancel();
    });
    actions->addWidget(m_cancel);
    m_save = widgets::makeButton(&widgets::UiTexts::commonSave, widgets::ButtonVariant::filled, content);
    m_save->setObjectName(u"schoolEditSave"_s);
    widgets::setButtonIcon(m_save, u"check"_s);
    connect(m_save, &QPushButton::clicked, this, [save = props.save] {
        if (save)
            save();
    });
    actions->addWidget(m_save);
    column->addLayout(actions);
    // Takes up the spare height, so that short forms keep their cards together at the top.
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

void SchoolEditWide::setBusy(bool busy)
{
    m_save->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
}

} // namespace quillora::school
