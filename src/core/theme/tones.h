#pragma once

#include <QColor>

// Tonal palettes: one hue and colourfulness, many lightness steps. A tone is the CIE L* lightness
// (0 black, 100 white); the colourfulness is reduced where the colour would leave the sRGB gamut.
namespace quillora::theme {

struct TonalPalette {
    double hue = 0; // CIE LCh hue angle in degrees
    double chroma = 0; // CIE LCh chroma

    static TonalPalette of(const QColor& color);
    TonalPalette withChroma(double value) const { return {hue, value}; }
    TonalPalette rotated(double degrees) const;

    QColor tone(double lightness) const;
};

// The colour with the given opacity (0 transparent, 1 opaque).
inline QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace quillora::theme
