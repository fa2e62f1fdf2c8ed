#pragma once

namespace quillora::theme {

// The application only ever shows the light or the dark theme; every start is light.
enum class ThemeMode { light, dark };

// Dark becomes light; light becomes dark.
constexpr ThemeMode toggled(ThemeMode mode)
{
    return mode == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark;
}

} // namespace quillora::theme
