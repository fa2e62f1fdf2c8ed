/*
 * Narrows the auth controller to what the sign-in pages need: a snapshot of its state and three
 * calls that act on it. State flows out through the watched snapshot, and actions go in through
 * the functions the other providers return.
 */
#include "features/sign_in/presentation/sign_in_port.h"

#include "features/auth/presentation/auth_providers.h"

namespace quillora::sign_in {

SignInSnapshot snapshotOf(const auth::QuilloraAuthState& state)
{
    if (state.is<auth::AuthLoading>())
        return {SignInSnapshot::Phase::loading, nullptr};
    // The error and the second step can only accompany the signed-out phase.
    if (const auto* signedOut = state.as<auth::Unauthenticated>())
        return {SignInSnapshot::Phase::signedOut, signedOut->error, signedOut->secondFactorId.has_value()};
    // Any state that is neither loading nor unauthenticated counts as signed in.
    return {SignInSnapshot::Phase::signedIn, nullptr};
}

const state::Provider<SignInSnapshot> signInSnapshotProvider
    = state::provider([](state::Ref& ref) { return snapshotOf(ref.watch(auth::authControllerProvider)); });

const state::Provider<SignInCall> signInCallProvider = state::provider([](state::Ref& ref) -> SignInCall {
    // The controller is looked up through the scope at each call, so the scope must outlive the
    // returned function.
    state::ProviderScope* scope = &ref.scope();
    return [scope](QString email, QString password) {
        return auth::authControllerProvider.notifier(*scope).signIn(std::move(email), std::move(password));
    };
});

const state::Provider<SecondStepCall> secondStepCallProvider = state::provider([](state::Ref& ref) -> SecondStepCall {
    state::ProviderScope* scope = &ref.scope();
    return [scope](QString code) {
        return auth::authControllerProvider.notifier(*scope).verifySecondStep(std::move(code));
    };
});

const state::Provider<SignOutCall> signOutCallProvider = state::provider([](state::Ref& ref) -> SignOutCall {
    state::ProviderScope* scope = &ref.scope();
    return [scope] { return auth::authControllerProvider.notifier(*scope).signOut(); };
});

} // namespace quillora::sign_in
