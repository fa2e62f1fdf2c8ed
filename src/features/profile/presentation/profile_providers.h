#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/profile/domain/mfa_factor.h"
#include "features/profile/domain/profile.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace quillora::profile {

class MfaRepository;
class ProfileRepository;

// The repository of the own profile over the process-wide backend client (kept).
extern const state::Provider<std::shared_ptr<const ProfileRepository>> profileRepositoryProvider;

// The signed-in user's own profile from the local database, none when signed out or without a `person` row.
// Read once per sign-in state (and per invalidation); it does not follow later changes of the row.
extern const state::Provider<state::AsyncValue<std::optional<Profile>>> myProfileProvider;

// A fresh signed address of the profile's picture; none without a picture or when it cannot be made.
extern const state::Provider<state::AsyncValue<std::optional<QString>>> myAvatarUrlProvider;

// The repository of the signed-in user's authenticator factors (kept).
extern const state::Provider<std::shared_ptr<const MfaRepository>> mfaRepositoryProvider;

// Every factor of the signed-in user, read from the auth service; invalidated after every change.
extern const state::Provider<state::AsyncValue<QList<MfaFactor>>> mfaFactorsProvider;

} // namespace quillora::profile
