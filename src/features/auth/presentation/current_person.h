#pragma once

#include "core/session/active_school.h"
#include "core/state/async_value.h"
#include "core/state/provider.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::state {
class ProviderScope;
}

namespace quillora::auth {

// The id of the signed-in user's `person` row in the local database; none when signed out, while the local
// database is not ready (looked at when the value is computed) and when the row has not arrived yet. Recomputed
// whenever the sign-in state changes.
extern const state::Provider<state::AsyncValue<std::optional<QString>>> currentPersonIdProvider;
// A screen that needs the person id looks again as it opens when the value held is none while signed in and the
// local database is ready: the value may have been computed before the database opened or the row arrived.
void refreshMissingPersonId(state::ProviderScope& scope);
// The person id as a write records it: looked at again when missing (as above), then awaited while it loads, so
// that a page opened before the person has loaded never writes without it. None when signed out, without the row
// on the device, or when the value cannot be read.
QCoro::Task<std::optional<QString>> loadedPersonId(state::ProviderScope& scope);

// The signed-in person's own name as the school records it (`person.full_name`, the row of the active school's
// member first); none when signed out, while the local database is not ready, before the row arrives and when
// the name is blank. Follows the local database.
extern const state::Provider<state::AsyncValue<std::optional<QString>>> currentPersonNameProvider;

// Whether the active school has an active proprietor other than the signed-in user (a proprietor without a
// sign-in account counts); follows the local database. False when signed out, without a membership or while the
// local database is not ready.
extern const state::Provider<state::AsyncValue<bool>> separateProprietorProvider;

// The signed-in auth user's id; none when signed out or while the sign-in resolves.
extern const state::Provider<std::optional<QString>> signedInUserIdProvider;

// The roles of the active membership, an empty list when not signed in: what the role predicates take.
extern const state::Provider<QStringList> activeRolesProvider;

// The active school id of the signed-in state; none when not signed in or without an active school.
using session::activeSchoolIdProvider;

} // namespace quillora::auth
