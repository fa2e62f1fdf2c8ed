/*
 * Connects the class results repository to the state layer. One repository, kept alive, feeds two
 * families: the first turns a school id into a live stream of its classes, the second runs
 * loadSummary as a task for each key.
 */
#include "features/class_results/presentation/academics_providers.h"

#include "core/state/ref.h"
#include "data/local/power_sync_db.h"

using namespace Qt::StringLiterals;

namespace quillora::class_results {
namespace {

// The arguments are taken by value so that the coroutine's own copies last across the wait; the
// shared pointer also keeps the repository alive meanwhile.
QCoro::Task<std::optional<ResultsSummary>> loadSummary(
    std::shared_ptr<const AcademicsRepository> repository, SummaryKey key)
{
    if (!local::powerSyncReady)
        co_return std::nullopt;
    // Splitting an empty string would give a list with one empty id, so that case becomes an empty
    // list; "t1,t2" becomes two ids.
    const QList<QString> termIds = key.termIds.isEmpty() ? QList<QString>() : key.termIds.split(u',');
    auto computing = repository->summary(key.levelId, key.schoolId, key.subClassId, termIds);
    co_return co_await computing;
}

} // namespace

const state::Provider<std::shared_ptr<const AcademicsRepository>> academicsRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const AcademicsRepository>(); }, state::keepAlive);

const state::Family<state::AsyncValue<QList<ClassChoice>>, QString> academicsClassesProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          return ref.stream(ref.watch(academicsRepositoryProvider)->watchClasses(schoolId));
      });

const state::Family<state::AsyncValue<std::optional<ResultsSummary>>, SummaryKey> academicsSummaryProvider
    = state::family<SummaryKey>([](state::Ref& ref, const SummaryKey& key) {
          return ref.task(loadSummary(ref.watch(academicsRepositoryProvider), key));
      });

} // namespace quillora::class_results
