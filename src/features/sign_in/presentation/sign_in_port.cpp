#include "features/sign_in/presentation/sign_in_port.h"

#include "features/auth/presentation/auth_providers.h"

namespace quillora::sign_in {

SignInSnapshot snapshotOf(const auth::QuilloraAuthState& state)
{
    if (state.is<auth::AuthLoading>())
        return {SignInSnapshot::Phase::loading, nullptr};
    if (const auto* signedOut = state.as<auth::Unauthenticated>())
        return {SignInSnapshot::Phase::signedOut, signedOut->error};
    return {SignInSnapshot::Phase::signedIn, nullptr};
}

const state::Provider<SignInSnapshot> signInSnapshotProvider
    = state::provider([](state::Ref& ref) { return snapshotOf(ref.watch(auth::authControllerProvider)); });

const state::Provider<SignInCall> signInCallProvider = state::provider([](state::Ref& ref) -> SignInCall {
    state::ProviderScope* scope = &ref.scope();
    return [scope](QString email, QString password) {
        return auth::authControllerProvider.notifier(*scope).signIn(std::move(email), std::move(password));
    };
});

} // namespace quillora::sign_in
