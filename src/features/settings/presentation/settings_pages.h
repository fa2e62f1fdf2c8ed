#pragma once

namespace quillora::settings {

// Places the settings page in the home shell's settings section (called once at start-up).
void registerSettingsPages();

} // namespace quillora::settings
