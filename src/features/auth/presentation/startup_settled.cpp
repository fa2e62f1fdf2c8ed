/*
 * Keeps a flag that is true until set overwrites it in the given scope, so a start-up that must
 * hold screens back sets false before they read it.
 */
#include "features/auth/presentation/startup_settled.h"

#include "core/state/provider_scope.h"

namespace quillora::auth {

StartupSettledProvider::StartupSettledProvider()
    : state::Provider<bool>(state::provider<bool>([](state::Ref&) { return true; }, state::keepAlive))
{
}

void StartupSettledProvider::set(state::ProviderScope& scope, bool settled) const
{
    // Lives to the end of the method, so the write below happens within it.
    const state::detail::Operation operation;
    state::detail::ScopeAccess::node<bool>(scope, key())->setValue(settled);
}

const StartupSettledProvider startupSettledProvider;

} // namespace quillora::auth
