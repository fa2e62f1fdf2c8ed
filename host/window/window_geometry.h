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

// Where a window opens the first time on a screen whose available area is `available`: four fifths of its width
// and height, no larger than 1600 by 1000 and no smaller than 960 by 600 (nor than the area itself), centred in
// it. An empty area gives 1280 by 720 at the origin.
QRect defaultWindowRect(const QRect& available);

} // namespace quillora::host
