/*
 * Defines the values the dashboard watches and where each comes from. School counts and children
 * are streams from the local database, replaced by a single empty answer while it is not ready. A
 * teacher's own counts are a single task, started only after the sign-in, role and person checks
 * have passed. The remaining values are backend readings, run through small coroutines that hold
 * the remote object while they wait.
 */
#include "features/dashboard/presentation/dashboard_providers.h"

#include "core/session/backend_client_provider.h"
#include "core/state/ref.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/teaching_scope.h"
#include "features/auth/domain/role_predicates.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "features/dashboard/data/dashboard_remote.h"

namespace quillora::dashboard {

namespace {

// The ids are taken by value because a coroutine outlives the call that starts it: references to
// the provider's arguments could dangle after the first suspension. The scope is a local for the
// same reason, kept alive until the counts are in.
QCoro::Task<std::optional<OwnCounts>> ownCounts(QString personId, QString schoolId)
{
    const repositories::TeachingScope scope;
    auto counting = scope.myCounts(personId, schoolId);
    const repositories::TeachingCounts counts = co_await counting;
    co_return OwnCounts {counts.classes, counts.students, counts.subjects};
}

DashboardRemote remote(state::Ref& ref)
{
    // Watching the client rather than reading it makes a provider run again when the client
    // changes.
    return DashboardRemote(ref.watch(session::backendClientProvider));
}

// Holds its own copy of the remote until the reading ends. Calling the method on a temporary would
// destroy the object while the task might still use it. This form serves readings without
// arguments; casesOf does the same for the one that takes a school id.
template <typename T> QCoro::Task<T> keep(DashboardRemote remote, QCoro::Task<T> (DashboardRemote::*read)() const)
{
    auto reading = (remote.*read)();
    co_return co_await reading;
}

QCoro::Task<int> casesOf(DashboardRemote remote, QString schoolId)
{
    auto reading = remote.reportedCases(std::move(schoolId));
    co_return co_await reading;
}

} // namespace

const state::Family<state::AsyncValue<SchoolCounts>, QString> schoolCountsProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          if (!local::powerSyncReady)
              return ref.stream(state::Stream<SchoolCounts>::of({}));
          return ref.stream(DashboardLocal().watchSchoolCounts(schoolId));
      });

const state::Family<state::AsyncValue<std::optional<OwnCounts>>, QString> ownCountsProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          using Value = state::AsyncValue<std::optional<OwnCounts>>;
          const auth::QuilloraAuthState signIn = ref.watch(auth::authControllerProvider);
          const auth::Authenticated* user = signIn.authenticated();
          if (!user)
              return Value::data(std::nullopt);
          const auto membership = user->activeMembership();
          // Without an active membership the check is made on an empty list of roles.
          if (auth::canViewAllAcademics(membership ? membership->roles : QStringList()))
              return Value::data(std::nullopt);
          const auto person = ref.watch(auth::currentPersonIdProvider);
          // An error becomes none, so that the count row falls back to the school's counts; only a
          // person still being looked up is reported as loading.
          if (!person.hasValue())
              return person.hasError() ? Value::data(std::nullopt) : Value::loading();
          // The lookup can succeed and still hold no id, so the inner optional is tested before it
          // is dereferenced below.
          if (!person.value())
              return Value::data(std::nullopt);
          return ref.task(ownCounts(*person.value(), schoolId));
      });

const state::Family<state::AsyncValue<QList<ChildView>>, QString> childrenProvider
    = state::family<QString>([](state::Ref& ref, const QString& authUserId) {
          if (!local::powerSyncReady)
              return ref.stream(state::Stream<QList<ChildView>>::of({}));
          return ref.stream(DashboardLocal().watchChildren(authUserId));
      });

const state::Provider<state::AsyncValue<int>> openScholarshipsProvider
    = state::provider([](state::Ref& ref) { return ref.task(keep(remote(ref), &DashboardRemote::openScholarships)); });

const state::Family<state::AsyncValue<int>, QString> reportedCasesProvider = state::family<QString>(
    [](state::Ref& ref, const QString& schoolId) { return ref.task(casesOf(remote(ref), schoolId)); });

const state::Provider<state::AsyncValue<int>> guidedClassesProvider
    = state::provider([](state::Ref& ref) { return ref.task(keep(remote(ref), &DashboardRemote::guidedClasses)); });

const state::Provider<state::AsyncValue<std::optional<QJsonObject>>> myOrganisationProvider
    = state::provider([](state::Ref& ref) { return ref.task(keep(remote(ref), &DashboardRemote::myOrganisation)); });

} // namespace quillora::dashboard
