#pragma once

#include <QColor>

// The product's own colours, the same in both themes.
namespace quillora::theme::brand {

inline constexpr QRgb logoDeep = 0xFF1E2670; // the far end of the logo mark's gradient
inline constexpr QRgb backdropStart = 0xFF1B2263;
inline constexpr QRgb backdropMiddle = 0xFF12173F;
inline constexpr QRgb backdropEnd = 0xFF0F1330;
inline constexpr QRgb glow = 0xFF818CF8;
inline constexpr QRgb documentGrey = 0xFF757575;

} // namespace quillora::theme::brand
