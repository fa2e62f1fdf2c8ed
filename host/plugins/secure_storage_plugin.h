#pragma once

#include "secret_store.h"

#include <memory>

namespace quillora::engine {
class Messenger;
class PluginRegistrar;
} // namespace quillora::engine

namespace quillora::host {

// Serves the secure-storage channel from a secret store.
void installSecureStorageChannel(engine::Messenger& messenger, std::shared_ptr<SecretStore> store);

// The plug-in proper, over the system keychain.
void registerSecureStoragePlugin(engine::PluginRegistrar& registrar);

} // namespace quillora::host
