#pragma once

namespace quillora::engine {
class Messenger;
class PluginRegistrar;
} // namespace quillora::engine

namespace quillora::host {

void registerPdfRenderPlugin(engine::PluginRegistrar& registrar);
// The page-rendering channel on a messenger of its own (tests render the documents they print).
void installPdfRenderChannel(engine::Messenger& messenger);

} // namespace quillora::host
