#pragma once

namespace quillora::console {

// Registers the operator console's pages with the home shell.
void registerPlatformPages();

} // namespace quillora::console
