#pragma once

namespace quillora::engine {
class Engine;
}

namespace quillora::host {

// Registers the six plug-ins, in this order: deep links, file-open dialogs, secure storage,
// PDF page rendering, printing, URL opening.
void registerNativePlugins(engine::Engine& engine);

} // namespace quillora::host
