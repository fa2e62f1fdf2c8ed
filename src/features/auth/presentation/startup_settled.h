#pragma once

#include "core/state/provider.h"

namespace quillora::auth {

// Whether the start-up has restored the saved sign-in and opened the local database. Until it has, the sign-in
// state stays loading, so the first screen shows before either is done and no screen reads an unopened database
// or a sign-in not yet known. Settled unless the start-up pins it (scopes built by tests are settled).
class StartupSettledProvider : public state::Provider<bool> {
public:
    StartupSettledProvider();
    // Pins the value in `scope`.
    void set(state::ProviderScope& scope, bool settled) const;
};

// Kept.
extern const StartupSettledProvider startupSettledProvider;

} // namespace quillora::auth
