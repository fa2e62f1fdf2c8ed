/*
 * Defines the kept provider through which the theme mode is read and switched.
 */
#include "app/app/theme_mode_controller.h"

namespace quillora::app {

const state::NotifierProvider<ThemeModeController> themeModeProvider
    = state::notifier<ThemeModeController>(state::keepAlive);

} // namespace quillora::app
