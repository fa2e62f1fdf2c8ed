/*
 * Defines the one provider, marked keep-alive, through which ThemeModeController is reached.
 */
#include "core/theme/theme_mode_controller.h"

namespace quillora::theme {

const state::NotifierProvider<ThemeModeController> themeModeProvider
    = state::notifier<ThemeModeController>(state::keepAlive);

} // namespace quillora::theme
