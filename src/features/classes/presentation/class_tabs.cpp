/*
 * Builds the two pieces of layout that the tabs of a class page share: the centred empty state and
 * the scrolling column. What they return is owned through Qt parents, so callers do not delete it.
 */
#include "features/classes/presentation/class_tabs.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::classes {

QWidget* makeTabEmpty(const QString& icon, const QString& message, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(u"tabEmpty"_s);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(8);
    // This stretch and the equal one at the end keep the icon and text in the vertical middle.
    column->addStretch(1);
    column->addWidget(new widgets::IconView(icon, 40, theme::ColorRole::onSurfaceVariant, box), 0, Qt::AlignHCenter);
    auto* text = widgets::makeLabel(message, theme::TextStyle::bodyMedium, box);
    text->setObjectName(u"tabEmptyText"_s);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    widgets::setTone(text, widgets::Tone::muted);
    column->addWidget(text);
    column->addStretch(1);
    return box;
}

QVBoxLayout* makeScrollingTabColumn(QWidget* tab)
{
    // Becomes the tab's own layout, so the tab must not have one yet. The teachers tab reaches it
    // through layout() to put a button under the scroll area.
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 12, 0, 12);
    auto* scroll = new QScrollArea(tab);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    // Belongs to the inner widget, so its parentWidget() is `content`, not the tab.
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    return column;
}

} // namespace quillora::classes
