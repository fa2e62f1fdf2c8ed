#pragma once

#include "core/state/provider.h"

#include <functional>

namespace quillora::routes {

// Where the sign-in stands: memberships and roles still loading, signed out, or signed in.
enum class SignInStatus { loading, signedOut, signedIn };

// The sign-in status of the auth controller's state: loading while a session is being resolved (or when the
// controller cannot be built), signed out, signed in.
class SignInStatusProvider : public state::Provider<SignInStatus> {
public:
    SignInStatusProvider();
    // Pins the status in `scope` until the sign-in state next changes (for screens tested without a backend).
    void set(state::ProviderScope& scope, SignInStatus status) const;
};

// The sign-in status the router and the menu bar follow (kept).
extern const SignInStatusProvider signInStatusProvider;

// What "Sign out" does: the auth controller's sign-out, run to its end (kept).
extern const state::Provider<std::function<void()>> signOutActionProvider;

} // namespace quillora::routes
