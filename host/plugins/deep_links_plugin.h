#pragma once

namespace quillora::engine {
class PluginRegistrar;
}

namespace quillora::host {

// No link source reaches a desktop process here; the application asks and gets none.
void registerDeepLinksPlugin(engine::PluginRegistrar& registrar);

} // namespace quillora::host
