/*
 * Builds the light and dark colour schemes and the table that ties each role to its name and its
 * scheme member. A scheme starts as palettes derived from the brand seed; accent roles are read
 * from them at tones that depend on the mode, and most surfaces, texts and borders then get fixed
 * values. Looking up a role goes through the table by position, so the enum and the table have to
 * keep the same order. Schemes are computed anew on each request, while the table is built once.
 */
#include "core/theme/color_scheme.h"

#include "core/theme/tones.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace quillora::theme {
namespace {

// palettesFromSeed fills these by position, so reordering the fields without reordering its list
// would swap palettes silently.
struct Palettes {
    TonalPalette primary, secondary, tertiary, error, neutral;
};

Palettes palettesFromSeed()
{
    // Primary takes the seed's chroma but never less than 48: a seed at 30 would be raised to 48,
    // one at 60 would stay at 60. The error palette starts from its own fixed red, so a new seed
    // leaves the error colours as they are.
    const TonalPalette seed = TonalPalette::of(QColor::fromRgb(seedColor));
    return {
        seed.withChroma(std::max(seed.chroma, 48.0)),
        seed.withChroma(16),
        seed.rotated(60).withChroma(24),
        TonalPalette::of(QColor::fromRgb(0xB3261E)),
        seed.withChroma(4),
    };
}

// Tones of the generated roles: light first, dark second.
struct Tone {
    // Initialisers give the light tone first: {40, 80} yields 40 from of(ThemeMode::light) and 80
    // from of(ThemeMode::dark).
    double light, dark;
    double of(ThemeMode mode) const { return mode == ThemeMode::dark ? dark : light; }
};
// Each colour and the text on it are kept far apart in tone. Accent and its text are 40 and 100 in
// light, 80 and 20 in dark, 60 apart both times; container and its text are 90 and 10 in light, 30
// and 90 in dark. Changing one number of a pair narrows or widens that contrast.
constexpr Tone accent {40, 80}, onAccent {100, 20}, container {90, 30}, onContainer {10, 90};

} // namespace

// Starts with invalid colours, so every member has to be assigned before the return. Order matters
// where one role is built from another, as noted at those lines.
ColorScheme ColorScheme::forMode(ThemeMode mode)
{
    const Palettes p = palettesFromSeed();
    const bool dark = mode == ThemeMode::dark;
    // QColor::fromRgb ignores the alpha byte and gives an opaque colour, which is why the
    // six-digit values below work; fromRgba would read them as fully transparent.
    const auto hex = [](QRgb rgb) { return QColor::fromRgb(rgb); };
    ColorScheme s;
    // An accent, the text on it, its container and the text on that, from one palette.
    const auto accentRoles
        = [mode](const TonalPalette& palette, QColor& color, QColor& on, QColor& box, QColor& onBox) {
              // The four references are outputs, written straight into the scheme; each call below
              // must pass them as colour, text, container, text on container.
              color = palette.tone(accent.of(mode));
              on = palette.tone(onAccent.of(mode));
              box = palette.tone(container.of(mode));
              onBox = palette.tone(onContainer.of(mode));
          };
    accentRoles(p.primary, s.primary, s.onPrimary, s.primaryContainer, s.onPrimaryContainer);
    accentRoles(p.secondary, s.secondary, s.onSecondary, s.secondaryContainer, s.onSecondaryContainer);
    accentRoles(p.tertiary, s.tertiary, s.onTertiary, s.tertiaryContainer, s.onTertiaryContainer);
    accentRoles(p.error, s.error, s.onError, s.errorContainer, s.onErrorContainer);
    // The accent tone of the opposite mode: 80 in light, where primary uses 40, and 40 in dark,
    // where primary uses 80.
    s.inversePrimary = p.primary.tone(dark ? 40 : 80);
    s.surfaceContainerHighest = p.neutral.tone(dark ? 24 : 90);
    // Light mode gets a dark inverse surface (tone 20) with text at 95, dark mode a light one (90)
    // with text at 20.
    s.inverseSurface = p.neutral.tone(dark ? 90 : 20);
    s.onInverseSurface = p.neutral.tone(dark ? 20 : 95);

    // The product's own surfaces, text and borders.
    s.surface = hex(dark ? 0x1B1E22 : 0xFFFFFF);
    s.surfaceContainerLow = hex(dark ? 0x181B1F : 0xF4F6F8);
    // Copies the value set just above, so the two roles stay equal and this line has to come after
    // it.
    s.surfaceContainer = s.surfaceContainerLow;
    s.surfaceContainerLowest = hex(dark ? 0x121417 : 0xFFFFFF);
    s.surfaceContainerHigh = hex(dark ? 0x22262B : 0xEEF0F3);
    // A control's edge stands out from every surface it sits on (3:1); cards and dividers stay quiet.
    s.outline = hex(dark ? 0x7A818A : 0x7D838C);
    s.outlineVariant = hex(dark ? 0x2C3138 : 0xE2E5EA);
    s.onSurface = hex(dark ? 0xE6E8EB : 0x1A1D21);
    s.onSurfaceVariant = hex(dark ? 0x99A0A9 : 0x5B6169);
    s.background = hex(dark ? 0x121417 : 0xEDEFF2);
    // Light mode tints shadow and scrim with the text colour instead of pure black, and at much
    // lower strength than dark mode.
    s.shadow = dark ? withAlpha(Qt::black, 0.5) : withAlpha(hex(0x1A1D21), 0.07);
    s.scrim = dark ? withAlpha(Qt::black, 0.6) : withAlpha(hex(0x1A1D21), 0.32);
    // Derived from primary, so it must follow the accentRoles calls; before them s.primary would
    // still be an invalid colour.
    s.navigationIndicator = withAlpha(s.primary, dark ? 0.22 : 0.12);
    s.onBrandBackdrop = hex(dark ? 0xE6E8EB : 0xFFFFFF);
    s.onBrandBackdropVariant = hex(dark ? 0xA4A9C6 : 0xC5CAE9);
    s.success = hex(dark ? 0x81C995 : 0x1E6B2A);
    s.warning = hex(dark ? 0xF2B872 : 0x9A4B00);
    return s;
}

std::span<const ColorRoleInfo> colorRoles()
{
    using R = ColorRole;
    using S = ColorScheme;
    // Built on the first call and kept until the program ends, so the returned span stays valid
    // for callers. A new role needs an entry here at the same position as in the enum.
    static const std::array roles {
        ColorRoleInfo {R::primary, "primary"_L1, &S::primary},
        ColorRoleInfo {R::onPrimary, "onPrimary"_L1, &S::onPrimary},
        ColorRoleInfo {R::primaryContainer, "primaryContainer"_L1, &S::primaryContainer},
        ColorRoleInfo {R::onPrimaryContainer, "onPrimaryContainer"_L1, &S::onPrimaryContainer},
        ColorRoleInfo {R::inversePrimary, "inversePrimary"_L1, &S::inversePrimary},
        ColorRoleInfo {R::secondary, "secondary"_L1, &S::secondary},
        ColorRoleInfo {R::onSecondary, "onSecondary"_L1, &S::onSecondary},
        ColorRoleInfo {R::secondaryContainer, "secondaryContainer"_L1, &S::secondaryContainer},
        ColorRoleInfo {R::onSecondaryContainer, "onSecondaryContainer"_L1, &S::onSecondaryContainer},
        ColorRoleInfo {R::tertiary, "tertiary"_L1, &S::tertiary},
        ColorRoleInfo {R::onTertiary, "onTertiary"_L1, &S::onTertiary},
        ColorRoleInfo {R::tertiaryContainer, "tertiaryContainer"_L1, &S::tertiaryContainer},
        ColorRoleInfo {R::onTertiaryContainer, "onTertiaryContainer"_L1, &S::onTertiaryContainer},
        ColorRoleInfo {R::error, "error"_L1, &S::error},
        ColorRoleInfo {R::onError, "onError"_L1, &S::onError},
        ColorRoleInfo {R::errorContainer, "errorContainer"_L1, &S::errorContainer},
        ColorRoleInfo {R::onErrorContainer, "onErrorContainer"_L1, &S::onErrorContainer},
        ColorRoleInfo {R::background, "background"_L1, &S::background},
        ColorRoleInfo {R::surface, "surface"_L1, &S::surface},
        ColorRoleInfo {R::onSurface, "onSurface"_L1, &S::onSurface},
        ColorRoleInfo {R::onSurfaceVariant, "onSurfaceVariant"_L1, &S::onSurfaceVariant},
        ColorRoleInfo {R::surfaceContainerLowest, "surfaceContainerLowest"_L1, &S::surfaceContainerLowest},
        ColorRoleInfo {R::surfaceContainerLow, "surfaceContainerLow"_L1, &S::surfaceContainerLow},
        ColorRoleInfo {R::surfaceContainer, "surfaceContainer"_L1, &S::surfaceContainer},
        ColorRoleInfo {R::surfaceContainerHigh, "surfaceContainerHigh"_L1, &S::surfaceContainerHigh},
        ColorRoleInfo {R::surfaceContainerHighest, "surfaceContainerHighest"_L1, &S::surfaceContainerHighest},
        ColorRoleInfo {R::outline, "outline"_L1, &S::outline},
        ColorRoleInfo {R::outlineVariant, "outlineVariant"_L1, &S::outlineVariant},
        ColorRoleInfo {R::inverseSurface, "inverseSurface"_L1, &S::inverseSurface},
        ColorRoleInfo {R::onInverseSurface, "onInverseSurface"_L1, &S::onInverseSurface},
        ColorRoleInfo {R::shadow, "shadow"_L1, &S::shadow},
        ColorRoleInfo {R::scrim, "scrim"_L1, &S::scrim},
        ColorRoleInfo {R::navigationIndicator, "navigationIndicator"_L1, &S::navigationIndicator},
        ColorRoleInfo {R::onBrandBackdrop, "onBrandBackdrop"_L1, &S::onBrandBackdrop},
        ColorRoleInfo {R::onBrandBackdropVariant, "onBrandBackdropVariant"_L1, &S::onBrandBackdropVariant},
        ColorRoleInfo {R::success, "success"_L1, &S::success},
        ColorRoleInfo {R::warning, "warning"_L1, &S::warning},
    };
    return roles;
}

// Uses the enum value as the index: inversePrimary is 4 and reads the fifth entry, whose member
// pointer is then applied to this scheme. The index isn't checked, so each role must have its
// entry.
QColor ColorScheme::color(ColorRole role) const
{
    // The table lists the roles in declaration order.
    return this->*colorRoles()[std::size_t(role)].member;
}

} // namespace quillora::theme
