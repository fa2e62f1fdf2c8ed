#pragma once

#include "core/state/notifier.h"
#include "core/theme/theme_mode.h"

namespace quillora::theme {

// The theme the application shows: light at every start, never stored.
class ThemeModeController : public state::Notifier<ThemeMode> {
public:
    using Notifier::Notifier;
    // Dark becomes light, light becomes dark.
    void toggle() { setState(toggled(state())); }

protected:
    ThemeMode build(state::Ref&) override { return ThemeMode::light; }
};

// One per application (kept).
extern const state::NotifierProvider<ThemeModeController> themeModeProvider;

} // namespace quillora::theme
