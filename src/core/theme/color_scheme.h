#pragma once

#include "core/theme/theme_mode.h"

#include <QColor>
#include <QLatin1StringView>

#include <span>

namespace quillora::theme {

// The colour roles every screen paints with. Widgets name a role, never a colour.
enum class ColorRole {
    primary,
    onPrimary,
    primaryContainer,
    onPrimaryContainer,
    inversePrimary,
    secondary,
    onSecondary,
    secondaryContainer,
    onSecondaryContainer,
    tertiary,
    onTertiary,
    tertiaryContainer,
    onTertiaryContainer,
    error,
    onError,
    errorContainer,
    onErrorContainer,
    background, // the screen behind cards and bars
    surface, // cards, bars, the rail
    onSurface, // text
    onSurfaceVariant, // secondary text, icons
    surfaceContainerLowest,
    surfaceContainerLow, // input fills, chips
    surfaceContainer,
    surfaceContainerHigh,
    surfaceContainerHighest,
    outline, // the edges of controls a person acts on (fields, check boxes, outlined buttons): 3:1 at least
    outlineVariant, // cards, dividers, menus
    inverseSurface,
    onInverseSurface,
    shadow,
    scrim, // the veil behind modal sheets
    navigationIndicator,
    onBrandBackdrop, // text on the deep blue brand backdrop
    onBrandBackdropVariant,
    success, // text and icons of a state that is in order (paid, enrolled), on its light tint
    warning, // of a state half done (part paid, pending)
};

struct ColorScheme {
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer, inversePrimary;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor background, surface, onSurface, onSurfaceVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
    QColor outline, outlineVariant;
    QColor inverseSurface, onInverseSurface;
    QColor shadow, scrim, navigationIndicator;
    QColor onBrandBackdrop, onBrandBackdropVariant;
    QColor success, warning;

    // The scheme of a mode: tonal roles generated from the brand seed, then the product's own surfaces.
    static ColorScheme forMode(ThemeMode mode);

    QColor color(ColorRole role) const;

    bool operator==(const ColorScheme&) const = default;
};

// Every role with its name, in declaration order.
struct ColorRoleInfo {
    ColorRole role;
    QLatin1StringView name;
    QColor ColorScheme::*member;
};
std::span<const ColorRoleInfo> colorRoles();

// The brand seed the tonal roles grow from.
inline constexpr QRgb seedColor = 0xFF3E4CB8;

} // namespace quillora::theme
