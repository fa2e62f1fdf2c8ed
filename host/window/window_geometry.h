#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace quillora::host {

// The window's rectangle in physical pixels: origin and size are logical (96 dots per inch) and
// scaled by dpi / 96, each product truncated toward zero.
QRect scaledWindowRect(QPoint origin, QSize size, double dpi);

// The window's rectangle kept inside the screen's available area (same pixels as `wanted`): a window
// wider or taller than the area shrinks to it, and one that would cross its right or lower edge moves
// back inside it. An empty area leaves the rectangle as it is.
QRect fitWindowRect(const QRect& wanted, const QRect& available);

} // namespace quillora::host
