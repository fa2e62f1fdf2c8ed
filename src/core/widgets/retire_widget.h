#pragma once

#include <QWidget>

namespace quillora::widgets {

// Takes `widget` out of the tree at once (hidden and unparented, so that nothing finds the old contents) and
// deletes it on a later turn of the event loop (the control that asked for the change may be inside); the
// pointer is left null. Nothing happens for a null pointer.
inline void retireWidget(QWidget*& widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
    widget = nullptr;
}

} // namespace quillora::widgets
