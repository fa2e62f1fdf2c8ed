#pragma once

#include "core/state/provider.h"

#include <QString>

#include <functional>
#include <optional>

namespace quillora::session {

// The active school of the signed-in user: the school of the sign-in state's active membership; none when signed
// out, without a membership, and in a program without the sign-in state. The one provider of it (kept): the
// sign-in feature names it auth::activeSchoolIdProvider too.
extern const state::Provider<std::optional<QString>> activeSchoolIdProvider;

// How the active school is read from the sign-in state. The sign-in feature installs it as its library is loaded,
// so the foundations read the active school without building on the feature.
using ActiveSchoolReader = std::function<std::optional<QString>(state::Ref&)>;
void installActiveSchoolReader(ActiveSchoolReader reader);

} // namespace quillora::session
