#pragma once

#include "core/state/provider.h"

#include <functional>

namespace quillora::routes {

// Where the sign-in stands: memberships and roles still loading, signed out, or signed in.
enum class SignInStatus { loading, signedOut, signedIn };

// The sign-in status the router and the menu bar follow (kept). The sign-in controller sets it; it starts loading.
extern const state::ValueProvider<SignInStatus> signInStatusProvider;

// What "Sign out" does (kept); nothing until the sign-in controller provides its own.
extern const state::Provider<std::function<void()>> signOutActionProvider;

} // namespace quillora::routes
