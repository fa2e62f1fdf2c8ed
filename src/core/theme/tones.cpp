/*
 * Splits a colour into CIE LCh hue and chroma and makes sRGB colours of that hue at a chosen
 * lightness. TonalPalette::of goes through linear light, XYZ and Lab and drops the lightness; tone
 * goes the other way through linearRgb, whose channels stay unclipped so that inGamut can tell
 * when the chroma must come down.
 */
#include "core/theme/tones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace quillora::theme {
namespace {

// D65 white point.
constexpr double whiteX = 0.95047;
constexpr double whiteY = 1.0;
constexpr double whiteZ = 1.08883;

double toLinear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double fromLinear(double channel)
{
    return channel <= 0.0031308 ? channel * 12.92 : 1.055 * std::pow(channel, 1.0 / 2.4) - 0.055;
}

double labF(double t)
{
    constexpr double delta = 6.0 / 29.0;
    return t > delta * delta * delta ? std::cbrt(t) : t / (3 * delta * delta) + 4.0 / 29.0;
}

// Undoes labF; its branches meet at 6/29, the value labF gives at its own limit.
double labInverse(double t)
{
    constexpr double delta = 6.0 / 29.0;
    return t > delta ? t * t * t : 3 * delta * delta * (t - 4.0 / 29.0);
}

// Linear sRGB of an LCh colour; a channel outside 0..1 means the colour is out of gamut.
std::array<double, 3> linearRgb(double lightness, double chroma, double hueDegrees)
{
    const double hue = hueDegrees * std::numbers::pi / 180.0;
    const double a = chroma * std::cos(hue);
    const double b = chroma * std::sin(hue);
    const double fy = (lightness + 16) / 116;
    const double x = whiteX * labInverse(fy + a / 500);
    const double y = whiteY * labInverse(fy);
    const double z = whiteZ * labInverse(fy - b / 200);
    return {3.2404542 * x - 1.5371385 * y - 0.4985314 * z, -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
        0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
}

bool inGamut(const std::array<double, 3>& rgb)
{
    // The margin keeps rounding error at the edge from counting as out of gamut.
    return std::ranges::all_of(rgb, [](double c) { return c >= -1e-9 && c <= 1 + 1e-9; });
}

} // namespace

TonalPalette TonalPalette::of(const QColor& color)
{
    const QColor rgb = color.toRgb();
    const double r = toLinear(rgb.redF());
    const double g = toLinear(rgb.greenF());
    const double b = toLinear(rgb.blueF());
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / whiteX;
    const double y = (0.2126729 * r + 0.7151522 * g + 0.0721750 * b) / whiteY;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / whiteZ;
    const double labA = 500 * (labF(x) - labF(y));
    const double labB = 200 * (labF(y) - labF(z));
    double hue = std::atan2(labB, labA) * 180.0 / std::numbers::pi;
    // atan2 gives -180 to 180 degrees, so -30 becomes 330.
    if (hue < 0)
        hue += 360;
    return {hue, std::hypot(labA, labB)};
}

TonalPalette TonalPalette::rotated(double degrees) const
{
    // The added turn keeps fmod's input from going negative for rotations down to -360: 20 rotated
    // by -50 gives 330.
    return {std::fmod(hue + degrees + 360.0, 360.0), chroma};
}

QColor TonalPalette::tone(double lightness) const
{
    lightness = std::clamp(lightness, 0.0, 100.0);
    // The most colourful version of this hue at that lightness that sRGB can show.
    double low = 0;
    double high = chroma;
    // Halves the range 30 times, with low moving up to chromas that fit and high down to those
    // that do not.
    if (!inGamut(linearRgb(lightness, high, hue))) {
        for (int step = 0; step < 30; ++step) {
            const double mid = (low + high) / 2;
            (inGamut(linearRgb(lightness, mid, hue)) ? low : high) = mid;
        }
        // Low is the last chroma that passed, or 0 if none did.
        high = low;
    }
    const auto rgb = linearRgb(lightness, high, hue);
    // Clamping comes before the gamma curve because inGamut lets through values slightly outside 0
    // to 1.
    const auto channel = [](double c) { return int(std::lround(255 * fromLinear(std::clamp(c, 0.0, 1.0)))); };
    return QColor(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
}

} // namespace quillora::theme
