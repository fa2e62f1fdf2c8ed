#pragma once

namespace quillora::engine {
class PluginRegistrar;
}

namespace quillora::host {

// Prints a PDF through the system print dialog. With QUILLORA_PRINT_CAPTURE_DIR set, the document
// is written there as "<job name>.pdf" instead, and no dialog opens.
void registerPrintingPlugin(engine::PluginRegistrar& registrar);

} // namespace quillora::host
