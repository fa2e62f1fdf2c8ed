/*
 * Derives what screens ask about the signed-in user (person row, recorded name, roles, another
 * proprietor) from the sign-in state of authControllerProvider. Each provider watches that state,
 * so signing in, signing out or changing user recomputes it. Those backed by the local database
 * give a fixed value while there is no user or the database is not ready, and otherwise hand over
 * a live query. The ready flag is a plain variable that nothing watches, so a value computed too
 * early stays until the sign-in state changes or the provider is invalidated, which
 * refreshMissingPersonId does for the person id.
 */
#include "features/auth/presentation/current_person.h"

#include "core/state/provider_scope.h"
#include "core/state/ref.h"
#include "core/state/settled.h"
#include "data/local/power_sync_db.h"
#include "features/auth/data/person_records.h"
#include "features/auth/presentation/auth_providers.h"

using namespace Qt::StringLiterals;

namespace quillora::auth {

const state::Provider<state::AsyncValue<std::optional<QString>>> currentPersonIdProvider
    = state::provider<state::AsyncValue<std::optional<QString>>>([](state::Ref& ref) {
          const QuilloraAuthState& state = ref.watch(authControllerProvider);
          const Authenticated* user = state.authenticated();
          if (!user || !local::powerSyncReady)
              return state::AsyncValue<std::optional<QString>>::data(std::nullopt);
          // Live: a device that has just signed in receives the user's person row after the home shell shows.
          return ref.stream(watchPersonId(user->userId));
      });

void refreshMissingPersonId(state::ProviderScope& scope)
{
    // The active school id stands for the sign-in here, so a signed-in user without an active
    // school gets no second look.
    if (!local::powerSyncReady || !scope.read(activeSchoolIdProvider))
        return;
    const state::AsyncValue<std::optional<QString>> person = scope.read(currentPersonIdProvider);
    // The pointer tells whether a value is held at all, the optional behind it whether a person
    // was found. With no value held nothing is invalidated, so a first load under way is not
    // restarted.
    if (const std::optional<QString>* id = person.valueOrNull(); id && !*id)
        scope.invalidate(currentPersonIdProvider);
}

QCoro::Task<std::optional<QString>> loadedPersonId(state::ProviderScope& scope)
{
    // Has to come before the wait: a none computed before the database opened already counts as
    // settled and would be returned at once.
    refreshMissingPersonId(scope);
    std::optional<QString> id;
    try {
        auto waiting = state::settled(scope, currentPersonIdProvider);
        id = co_await waiting;
    } catch (...) {
        // A person that cannot be read is none: the server records its caller in any case.
    }
    co_return id;
}

const state::Provider<state::AsyncValue<std::optional<QString>>> currentPersonNameProvider
    = state::provider<state::AsyncValue<std::optional<QString>>>([](state::Ref& ref) {
          const QuilloraAuthState& state = ref.watch(authControllerProvider);
          const Authenticated* user = state.authenticated();
          if (!user || !local::powerSyncReady)
              return state::AsyncValue<std::optional<QString>>::data(std::nullopt);
          // Without an active school the query still runs, with an empty school id.
          const QString school = user->activeSchoolId.value_or(QString());
          return ref.stream(watchOwnName(user->userId, school));
      });

const state::Provider<state::AsyncValue<bool>> separateProprietorProvider
    = state::provider<state::AsyncValue<bool>>([](state::Ref& ref) {
          const QuilloraAuthState& state = ref.watch(authControllerProvider);
          const Authenticated* user = state.authenticated();
          // The school is taken from the membership itself, so a user without an active one gets
          // false and no query starts.
          const std::optional<SchoolMembership> membership = user ? user->activeMembership() : std::nullopt;
          if (!membership || !local::powerSyncReady)
              return state::AsyncValue<bool>::data(false);
          return ref.stream(watchOtherProprietor(membership->schoolId, user->userId));
      });

const state::Provider<std::optional<QString>> signedInUserIdProvider
    = state::provider<std::optional<QString>>([](state::Ref& ref) -> std::optional<QString> {
          const Authenticated* user = ref.watch(authControllerProvider).authenticated();
          return user ? std::optional(user->userId) : std::nullopt;
      });

const state::Provider<QStringList> activeRolesProvider
    = state::provider<QStringList>([](state::Ref& ref) { return activeRolesOf(ref.watch(authControllerProvider)); });

} // namespace quillora::auth
