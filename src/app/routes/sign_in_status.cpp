#include "app/routes/sign_in_status.h"

namespace quillora::routes {

const state::ValueProvider<SignInStatus> signInStatusProvider = state::value(SignInStatus::loading, state::keepAlive);

const state::Provider<std::function<void()>> signOutActionProvider = state::provider<std::function<void()>>(
    [](state::Ref&) { return std::function<void()>([] {}); }, state::keepAlive);

} // namespace quillora::routes
