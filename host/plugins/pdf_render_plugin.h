#pragma once

namespace quillora::engine {
class PluginRegistrar;
}

namespace quillora::host {

void registerPdfRenderPlugin(engine::PluginRegistrar& registrar);

} // namespace quillora::host
