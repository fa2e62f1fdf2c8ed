/*
 * Plain rectangle arithmetic for placing a window: scaling by dpi, fitting into a screen area and
 * choosing a first size and position.
 */
#include "window_geometry.h"

#include <algorithm>

namespace quillora::host {

QRect scaledWindowRect(QPoint origin, QSize size, double dpi)
{
    const double scale = dpi / 96.0;
    // At 144 dpi the scale is 1.5, so 101 becomes 151.
    const auto scaled = [scale](int value) { return static_cast<int>(value * scale); };
    return {scaled(origin.x()), scaled(origin.y()), scaled(size.width()), scaled(size.height())};
}

QRect fitWindowRect(const QRect& wanted, const QRect& available)
{
    if (available.isEmpty())
        return wanted;
    const QSize size = wanted.size().boundedTo(available.size());
    // The size is already bounded, so the upper limit never falls below the lower one, as
    // std::clamp requires. A 1280 wide window wanted at 800 in an area from 0 to 1920 moves to
    // 640.
    const int x = std::clamp(wanted.x(), available.left(), available.left() + available.width() - size.width());
    const int y = std::clamp(wanted.y(), available.top(), available.top() + available.height() - size.height());
    return {QPoint(x, y), size};
}

QRect defaultWindowRect(const QRect& available)
{
    if (available.isEmpty())
        return {QPoint(0, 0), QSize(1280, 720)};
    const auto side = [](int area, int smallest, int largest) {
        // A width of 1920 gives 1536, 2560 gives 1600, and 800 gives 800.
        return std::min(area, std::clamp(area * 4 / 5, smallest, largest));
    };
    const QSize size(side(available.width(), 960, 1600), side(available.height(), 600, 1000));
    return {
        available.topLeft() + QPoint((available.width() - size.width()) / 2, (available.height() - size.height()) / 2),
        size};
}

} // namespace quillora::host
