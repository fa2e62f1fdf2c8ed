#pragma once

#include "core/state/notifier.h"
#include "core/state/provider.h"
#include "features/auth/presentation/auth_controller.h"

#include <QString>

#include <memory>

namespace quillora::auth {

class AuthRepository;

// The auth repository over the backend client and the product's service (kept).
extern const state::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider;

// The auth controller and its sign-in state (kept): watching gives the state, notifier(scope) the controller.
extern const state::NotifierProvider<AuthController> authControllerProvider;

// The name the program gives the signed-in person (the top bar, "Printed by"): their own name as the school
// records it (currentPersonNameProvider), else displayNameFor the current user; recomputed whenever the sign-in
// state or that row changes, so that it follows a change of user (kept).
extern const state::Provider<QString> userDisplayNameProvider;

// The metadata's full name (trimmed) when not empty; else the part of the e-mail address before its first at
// sign, split at runs of "." and "_", without the role abbreviations ("pr", "vp", "it", ...), each piece with a
// capital first letter, joined with spaces ("pr.main_office" gives "Main Office"); that part unchanged when no
// piece remains; "there" when it is empty.
QString displayNameFor(const std::optional<QString>& fullName, const QString& email);

} // namespace quillora::auth
