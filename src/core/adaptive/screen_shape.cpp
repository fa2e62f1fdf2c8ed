/*
 * Judges window sizes as mobile or wide, remembering the largest height at the current width.
 */
#include "core/adaptive/screen_shape.h"

#include <QWidget>

namespace quillora::adaptive {

bool isNarrow(const QWidget* context)
{
    return isNarrowWidth(context->window()->width());
}

ScreenShape ShapeRecord::judge(QSize windowSize)
{
    int height = windowSize.height();
    // Both fields are set together, so m_height has a value here; 800 by 700 followed by 800 by
    // 400 is judged at 700 and stays wide.
    if (m_width == windowSize.width()) {
        if (height > *m_height)
            m_height = height;
        else
            height = *m_height;
    } else {
        m_width = windowSize.width();
        m_height = height;
    }
    return windowSize.width() >= wideMinWidth && height >= wideMinHeight ? ScreenShape::wide : ScreenShape::mobile;
}

} // namespace quillora::adaptive
