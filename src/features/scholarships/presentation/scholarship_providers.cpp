/*
 * Connects the repository's reads to the state scope. Each list or record provider takes the
 * shared repository from its ref, starts one read through readThrough, and hands the task to
 * ref.task, which turns it into an AsyncValue for the screens. The open scholarships, the
 * organisation's id and row, and the pupil's id belong to the signed-in user, so they go through
 * userRepository and depend on the sign-in state as well. The others take the repository alone,
 * and those that need an id are families with one provider per id.
 */
#include "features/scholarships/presentation/scholarship_providers.h"

#include "core/session/backend_client_provider.h"
#include "core/state/ref.h"
#include "features/auth/presentation/auth_providers.h"

namespace quillora::scholarships {

namespace {

using Repository = std::shared_ptr<ScholarshipRepository>;

// The repository is taken by value, so the coroutine's own copy of the pointer keeps it alive
// until the read has ended, even if the scope drops its copy in the meantime.
template <typename T>
QCoro::Task<T> readThrough(Repository repository, QCoro::Task<T> (ScholarshipRepository::*read)() const)
{
    auto reading = ((*repository).*read)();
    co_return co_await reading;
}

// The same for a read with one argument. The argument is taken by value too: the families pass a
// reference to their id, which need not last as long as the suspended read.
template <typename T>
QCoro::Task<T> readThrough(
    Repository repository, QCoro::Task<T> (ScholarshipRepository::*read)(QString) const, QString argument)
{
    auto reading = ((*repository).*read)(std::move(argument));
    co_return co_await reading;
}

// The signed-in user's reads follow the sign-in state, so that another user never sees the last one's.
Repository userRepository(state::Ref& ref)
{
    // The watched value is not used: the call is there for the dependency it gives the calling
    // provider.
    ref.watch(auth::authControllerProvider);
    return ref.watch(scholarshipRepositoryProvider);
}

} // namespace

// Watches the backend client, so a new client leads to a new repository, and from there to new
// reads in the providers that watch this one.
const state::Provider<std::shared_ptr<ScholarshipRepository>> scholarshipRepositoryProvider = state::provider(
    [](state::Ref& ref) { return std::make_shared<ScholarshipRepository>(ref.watch(session::backendClientProvider)); },
    state::keepAlive);

const state::Provider<state::AsyncValue<QList<Scholarship>>> openScholarshipsProvider = state::provider(
    [](state::Ref& ref) { return ref.task(readThrough(userRepository(ref), &ScholarshipRepository::open)); });

const state::Family<state::AsyncValue<QList<Scholarship>>, QString> orgScholarshipsProvider
    = state::family<QString>([](state::Ref& ref, const QString& id) {
          return ref.task(readThrough(ref.watch(scholarshipRepositoryProvider), &ScholarshipRepository::forOrg, id));
      });

const state::Provider<state::AsyncValue<std::optional<QString>>> myOrgIdProvider = state::provider(
    [](state::Ref& ref) { return ref.task(readThrough(userRepository(ref), &ScholarshipRepository::myOrgId)); });

const state::Provider<state::AsyncValue<std::optional<QJsonObject>>> myOrgRowProvider = state::provider(
    [](state::Ref& ref) { return ref.task(readThrough(userRepository(ref), &ScholarshipRepository::myOrgRow)); });

const state::Family<state::AsyncValue<QList<ScholarshipApplication>>, QString> scholarshipApplicationsProvider
    = state::family<QString>([](state::Ref& ref, const QString& id) {
          return ref.task(
              readThrough(ref.watch(scholarshipRepositoryProvider), &ScholarshipRepository::forScholarship, id));
      });

const state::Family<state::AsyncValue<QList<ScholarshipApplication>>, QString> myApplicationsProvider
    = state::family<QString>([](state::Ref& ref, const QString& id) {
          return ref.task(
              readThrough(ref.watch(scholarshipRepositoryProvider), &ScholarshipRepository::myApplications, id));
      });

const state::Family<state::AsyncValue<QList<ScholarshipApplication>>, QString> schoolApplicationsProvider
    = state::family<QString>([](state::Ref& ref, const QString& id) {
          return ref.task(readThrough(ref.watch(scholarshipRepositoryProvider), &ScholarshipRepository::forSchool, id));
      });

const state::Provider<state::AsyncValue<std::optional<QString>>> myStudentIdProvider = state::provider(
    [](state::Ref& ref) { return ref.task(readThrough(userRepository(ref), &ScholarshipRepository::myStudentId)); });

const state::Provider<state::AsyncValue<QJsonArray>> openSchoolsProvider = state::provider([](state::Ref& ref) {
    return ref.task(readThrough(ref.watch(scholarshipRepositoryProvider), &ScholarshipRepository::openSchools));
});

const state::Family<state::AsyncValue<QJsonArray>, QString> myOffersProvider
    = state::family<QString>([](state::Ref& ref, const QString& id) {
          return ref.task(readThrough(ref.watch(scholarshipRepositoryProvider), &ScholarshipRepository::offers, id));
      });

} // namespace quillora::scholarships
