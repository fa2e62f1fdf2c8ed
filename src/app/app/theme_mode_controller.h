#pragma once

#include "app/theme/theme_mode.h"
#include "core/state/notifier.h"

namespace quillora::app {

// The theme the application shows: light at every start, never stored.
class ThemeModeController : public state::Notifier<theme::ThemeMode> {
public:
    using Notifier::Notifier;
    // Dark becomes light, light becomes dark.
    void toggle() { setState(theme::toggled(state())); }

protected:
    theme::ThemeMode build(state::Ref&) override { return theme::ThemeMode::light; }
};

// One per application (kept).
extern const state::NotifierProvider<ThemeModeController> themeModeProvider;

} // namespace quillora::app
