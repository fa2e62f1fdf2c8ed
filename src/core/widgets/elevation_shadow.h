#pragma once

class QPainter;
class QRect;

namespace quillora::widgets {

// The soft shadow of a raised surface (a dialog, a bottom sheet) painted around `box` on what lies beneath it,
// in the theme's shadow colour, falling a little downwards; `box` itself is left unpainted.
void paintElevationShadow(QPainter& painter, const QRect& box, int radius);

// How far the shadow reaches beyond the box.
inline constexpr int elevationShadowReach = 16;

} // namespace quillora::widgets
