#pragma once

#include "core/widgets/retire_widget.h"

#include <QLayout>

namespace quillora::template_design {

// Empties a layout that is drawn again: its widgets leave the tree at once and are deleted later.
inline void resetLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        QWidget* widget = item->widget();
        widgets::retireWidget(widget);
        delete item;
    }
}

} // namespace quillora::template_design
