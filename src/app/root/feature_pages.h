#pragma once

namespace quillora::app {

// Places the features' pages into the home shell; called once at start-up, before the shell is first shown.
void registerFeaturePages();

} // namespace quillora::app
