/*
 * The default factory throws, so a read without an override fails at once instead of yielding a
 * null client that breaks later.
 */
#include "core/session/backend_client_provider.h"

#include "core/session/backend_client.h"

#include <stdexcept>

namespace quillora::session {

const state::Provider<std::shared_ptr<BackendClient>> backendClientProvider
    = state::provider<std::shared_ptr<BackendClient>>(
        [](state::Ref&) -> std::shared_ptr<BackendClient> {
            throw std::logic_error("No backend client: start-up provides it in the root scope");
        },
        state::keepAlive);

} // namespace quillora::session
