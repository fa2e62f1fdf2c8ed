/*
 * Declares the file dialogs' registration, needing only a forward-declared registrar.
 */
#pragma once

namespace quillora::engine {
class PluginRegistrar;
}

namespace quillora::host {

void registerFileSelectorPlugin(engine::PluginRegistrar& registrar);

} // namespace quillora::host
