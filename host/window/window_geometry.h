#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace quillora::host {

// The window's rectangle in physical pixels: origin and size are logical (96 dots per inch) and
// scaled by dpi / 96, each product truncated toward zero.
QRect scaledWindowRect(QPoint origin, QSize size, double dpi);

} // namespace quillora::host
