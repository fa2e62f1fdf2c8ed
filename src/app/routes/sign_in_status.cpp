/*
 * Reduces the auth controller's state to three sign-in statuses and provides the sign-out action.
 * The status is computed while watching the controller, so a new auth state computes it again;
 * set() writes straight into the same provider's node in one scope.
 */
#include "app/routes/sign_in_status.h"

#include "core/async/run.h"
#include "features/auth/presentation/auth_providers.h"

using namespace Qt::StringLiterals;

namespace quillora::routes {

namespace {

SignInStatus statusOf(const auth::QuilloraAuthState& state)
{
    if (state.is<auth::Authenticated>())
        return SignInStatus::signedIn;
    if (state.is<auth::Unauthenticated>())
        return SignInStatus::signedOut;
    // Any other auth state counts as loading, during which the redirect moves nothing.
    return SignInStatus::loading;
}

SignInStatus followController(state::Ref& ref)
{
    try {
        return statusOf(ref.watch(auth::authControllerProvider));
    } catch (...) {
        // No backend client in this scope: nobody can sign in, and nothing moves.
        return SignInStatus::loading;
    }
}

} // namespace

SignInStatusProvider::SignInStatusProvider()
    : state::Provider<SignInStatus>(state::provider<SignInStatus>(&followController, state::keepAlive))
{
}

void SignInStatusProvider::set(state::ProviderScope& scope, SignInStatus status) const
{
    const state::detail::Operation operation;
    state::detail::ScopeAccess::node<SignInStatus>(scope, key())->setValue(status);
}

const SignInStatusProvider signInStatusProvider;

const state::Provider<std::function<void()>> signOutActionProvider = state::provider<std::function<void()>>(
    [](state::Ref& ref) {
        // The action keeps the scope's address, so it must not run after the scope is gone; the
        // controller is looked up at each call.
        state::ProviderScope* scope = &ref.scope();
        return std::function<void()>(
            [scope] { async::run(auth::authControllerProvider.notifier(*scope).signOut(), u"sign out"_s); });
    },
    state::keepAlive);

} // namespace quillora::routes
