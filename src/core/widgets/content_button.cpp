/*
 * Passes each size question on to the button's layout when it has one, and to QPushButton
 * otherwise, so the button also works before a layout is set.
 */
#include "core/widgets/content_button.h"

#include <QLayout>

namespace quillora::widgets {

ContentButton::ContentButton(QWidget* parent)
    : QPushButton(parent)
{
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize ContentButton::sizeHint() const
{
    return layout() ? layout()->totalSizeHint() : QPushButton::sizeHint();
}

QSize ContentButton::minimumSizeHint() const
{
    return layout() ? layout()->totalMinimumSize() : QPushButton::minimumSizeHint();
}

bool ContentButton::hasHeightForWidth() const
{
    return layout() ? layout()->hasHeightForWidth() : QPushButton::hasHeightForWidth();
}

int ContentButton::heightForWidth(int width) const
{
    if (!layout() || !layout()->hasHeightForWidth())
        return QPushButton::heightForWidth(width);
    // An explicit minimum height still counts: a layout that needs 40 in a button with minimum 48
    // gives 48.
    return qMax(layout()->totalHeightForWidth(width), minimumHeight());
}

} // namespace quillora::widgets
