/*
 * Builds the shared repository on the backend client; keepAlive retains it, so later readers get
 * the same instance.
 */
#include "core/session/backend_client_provider.h"
#include "features/school/data/school_repository.h"

namespace quillora::school {

const state::Provider<std::shared_ptr<const SchoolRepository>> schoolRepositoryProvider = state::provider(
    [](state::Ref& ref) { return std::make_shared<const SchoolRepository>(ref.read(session::backendClientProvider)); },
    state::keepAlive);

} // namespace quillora::school
