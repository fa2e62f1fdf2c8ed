#pragma once

#include "core/state/provider.h"

#include <memory>

namespace quillora::session {

class BackendClient;

// The process-wide backend client that start-up initialised (kept). Start-up overrides it in the root scope;
// reading it anywhere else throws std::logic_error.
extern const state::Provider<std::shared_ptr<BackendClient>> backendClientProvider;

} // namespace quillora::session
