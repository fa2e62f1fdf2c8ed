#pragma once

#include "core/state/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

namespace quillora::auth {
class QuilloraAuthState;
}

namespace quillora::sign_in {

// What the sign-in pages see of the sign-in state: a sign-in or a resolution under way, nobody signed in
// (with the failure of the last attempt, if any), or signed in.
struct SignInSnapshot {
    enum class Phase { loading, signedOut, signedIn };
    Phase phase = Phase::signedOut;
    std::exception_ptr error;
    // Signed out with the password accepted: the account's authenticator code is still to be given.
    bool secondStep = false;

    bool operator==(const SignInSnapshot&) const = default;
};

// What the sign-in pages read of the auth controller's state.
SignInSnapshot snapshotOf(const auth::QuilloraAuthState& state);

// The sign-in state as the auth controller publishes it; tests replace it with a state of their own.
extern const state::Provider<SignInSnapshot> signInSnapshotProvider;

// The auth controller's sign-in (tests replace it) by e-mail and password: completes when the attempt is over, never
// throws; the outcome shows in signInSnapshotProvider.
using SignInCall = std::function<QCoro::Task<>(QString email, QString password)>;
extern const state::Provider<SignInCall> signInCallProvider;

// The second step of a sign-in (tests replace it): checks the authenticator code, throwing when it is refused.
using SecondStepCall = std::function<QCoro::Task<>(QString code)>;
extern const state::Provider<SecondStepCall> secondStepCallProvider;

// Gives up a sign-in waiting for its code (tests replace it): the session of the first step ends.
using SignOutCall = std::function<QCoro::Task<>()>;
extern const state::Provider<SignOutCall> signOutCallProvider;

} // namespace quillora::sign_in
