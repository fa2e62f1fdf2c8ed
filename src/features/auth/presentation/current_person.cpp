#include "features/auth/presentation/current_person.h"

#include "core/state/ref.h"
#include "data/local/power_sync_db.h"
#include "features/auth/presentation/auth_providers.h"

using namespace Qt::StringLiterals;

namespace quillora::auth {

namespace {

const QString kPersonIdQuery = u"SELECT id FROM person WHERE auth_user_id = ?"_s;

// The user's person rows, the one of a member of the school first.
const QString kPersonNameQuery = u"SELECT p.full_name FROM person p WHERE p.auth_user_id = ?"
                                 " ORDER BY EXISTS (SELECT 1 FROM role_assignment ra"
                                 " WHERE ra.person_id = p.id AND ra.school_id = ?) DESC, p.id LIMIT 1"_s;

// Active proprietors of a school held by somebody other than the user.
const QString kOtherProprietorsQuery = u"SELECT COUNT(*) AS n FROM role_assignment ra"
                                       " JOIN person p ON p.id = ra.person_id"
                                       " WHERE ra.school_id = ? AND ra.role = 'proprietor' AND ra.is_active = 1"
                                       " AND (p.auth_user_id IS NULL OR p.auth_user_id <> ?)"_s;

QCoro::Task<std::optional<QString>> personIdOf(QString userId)
{
    const std::optional<local::Row> row
        = co_await local::powerSyncDb->getOptional(kPersonIdQuery, local::makeParams(userId));
    if (!row)
        co_return std::nullopt;
    co_return (*row)[u"id"].toString();
}

std::optional<QString> ownName(const local::ResultSet& rows)
{
    const QString name = rows.isEmpty() ? QString() : rows.front()[u"full_name"].toString().trimmed();
    return name.isEmpty() ? std::nullopt : std::optional(name);
}

bool anyProprietor(const local::ResultSet& rows)
{
    return !rows.isEmpty() && rows.front()[u"n"].toLongLong() > 0;
}

} // namespace

const state::Provider<state::AsyncValue<std::optional<QString>>> currentPersonIdProvider
    = state::provider<state::AsyncValue<std::optional<QString>>>([](state::Ref& ref) {
          const QuilloraAuthState& state = ref.watch(authControllerProvider);
          const Authenticated* user = state.authenticated();
          if (!user || !local::powerSyncReady)
              return state::AsyncValue<std::optional<QString>>::data(std::nullopt);
          return ref.task(personIdOf(user->userId));
      });

const state::Provider<state::AsyncValue<std::optional<QString>>> currentPersonNameProvider
    = state::provider<state::AsyncValue<std::optional<QString>>>([](state::Ref& ref) {
          const QuilloraAuthState& state = ref.watch(authControllerProvider);
          const Authenticated* user = state.authenticated();
          if (!user || !local::powerSyncReady)
              return state::AsyncValue<std::optional<QString>>::data(std::nullopt);
          const QString school = user->activeSchoolId.value_or(QString());
          return ref.stream(
              state::liveStream(local::powerSyncDb->watch(kPersonNameQuery, {user->userId, school})).map(ownName));
      });

const state::Provider<state::AsyncValue<bool>> separateProprietorProvider
    = state::provider<state::AsyncValue<bool>>([](state::Ref& ref) {
          const QuilloraAuthState& state = ref.watch(authControllerProvider);
          const Authenticated* user = state.authenticated();
          const std::optional<SchoolMembership> membership = user ? user->activeMembership() : std::nullopt;
          if (!membership || !local::powerSyncReady)
              return state::AsyncValue<bool>::data(false);
          return ref.stream(
              state::liveStream(local::powerSyncDb->watch(kOtherProprietorsQuery, {membership->schoolId, user->userId}))
                  .map(anyProprietor));
      });

const state::Provider<QStringList> activeRolesProvider
    = state::provider<QStringList>([](state::Ref& ref) { return activeRolesOf(ref.watch(authControllerProvider)); });

} // namespace quillora::auth
