/*
 * Nests a page layout, a frameless scroll area, a content widget and a width-limited inner widget,
 * and returns the innermost layout for the caller to fill. `page` must not have a layout yet,
 * since a widget takes just one.
 */
#include "core/widgets/page_column.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillora::widgets {

QVBoxLayout* fillWithPageColumn(QWidget* page, int maxWidth, QScrollArea** scroll)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(page);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    outer->addWidget(area);
    auto* content = new QWidget(area);
    area->setWidget(content);
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget(content);
    inner->setMaximumWidth(maxWidth);
    // No stretch or alignment is given, so an inner widget at its maximum width is centred: with
    // 1000 available and a maximum of 720, 140 stays free on either side.
    centre->addWidget(inner);
    auto* column = new QVBoxLayout(inner);
    if (scroll)
        *scroll = area;
    return column;
}

} // namespace quillora::widgets
