/*
 * Builds the narrow editor once, in the constructor, from the props it is given. The sections go
 * into a scrolling column, while the save bar is added to the outer layout beneath it and so stays
 * in view as the fields scroll. Afterwards the busy state is passed straight to that bar.
 */
#include "features/school/presentation/mobile/school_edit_mobile.h"

#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/sticky_form_actions.h"

#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::school {

SchoolEditMobile::SchoolEditMobile(const SchoolEditProps& props, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"schoolEditMobile"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    bool first = true;
    for (const SchoolEditSection& section : schoolEditSections(props, content)) {
        // The divider goes before a section, not after it, so three sections get two dividers and
        // none trails the last.
        if (!first)
            column->addWidget(widgets::makeDivider(content));
        first = false;
        column->addWidget(makeSectionHeader(section, content));
        for (QWidget* item : section.items)
            column->addWidget(item);
    }
    // Takes up spare height, so a short form stays packed at the top.
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    m_actions = new widgets::StickyFormActions(
        widgets::uiTexts().commonSave(),
        [save = props.save] {
            if (save)
                save();
        },
        u"check"_s, this);
    m_actions->setObjectName(u"schoolEditSaveBar"_s);
    outer->addWidget(m_actions);
}

void SchoolEditMobile::setBusy(bool busy)
{
    m_actions->setBusy(busy);
}

} // namespace quillora::school
