/*
 * Defines the providers through which the class pages reach two repositories and their live
 * queries. The repositories are kept once made, and each family builds a stream per key from the
 * repository it watches. A family looks at whether the database is open when it builds the stream;
 * if not, it gives one empty value instead.
 */
#include "features/classes/presentation/class_providers.h"

#include "core/state/ref.h"
#include "data/local/power_sync_db.h"

namespace quillora::classes {

namespace {

// Shared builder of the families keyed by sub-class id, where `watch` picks the query. T cannot be
// deduced and must match the query's item type, so that both branches of the conditional are the
// same stream type.
template <typename T, typename Watch> auto classFamily(Watch watch)
{
    return state::family<QString>([watch](state::Ref& ref, const QString& subClassId) {
        // Read when the builder runs, not while the constants here are initialised, so the
        // provider may be defined further down.
        const auto repository = ref.watch(classDetailRepositoryProvider);
        return ref.stream(local::powerSyncReady ? watch(*repository, subClassId) : state::Stream<T>::of({}));
    });
}

} // namespace

const state::Provider<std::shared_ptr<const ClassStructureRepository>> classStructureRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const ClassStructureRepository>(); }, state::keepAlive);

const state::Family<state::AsyncValue<QList<LevelView>>, QString> classStructureProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          const auto repository = ref.watch(classStructureRepositoryProvider);
          return ref.stream(
              repository->isReady() ? repository->watchStructure(schoolId) : state::Stream<QList<LevelView>>::of({}));
      });

const state::Family<state::AsyncValue<QList<LevelView>>, TeacherClassesKey> teacherClassStructureProvider
    = state::family<TeacherClassesKey>([](state::Ref& ref, const TeacherClassesKey& key) {
          // The key holds person then school, but the query is given the school first; both are
          // QString, so a swap would still compile.
          const auto repository = ref.watch(classStructureRepositoryProvider);
          return ref.stream(repository->isReady() ? repository->watchStructureForTeacher(key.second, key.first)
                                                  : state::Stream<QList<LevelView>>::of({}));
      });

const state::Provider<std::shared_ptr<const ClassDetailRepository>> classDetailRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const ClassDetailRepository>(); }, state::keepAlive);

const state::Family<state::AsyncValue<QList<ClassStudent>>, QString> studentsInClassProvider
    = classFamily<QList<ClassStudent>>(
        [](const ClassDetailRepository& repository, const QString& id) { return repository.watchStudents(id); });

// The empty value here is an empty optional, which the students tab takes as not elective and the
// teachers tab as no master assigned.
const state::Family<state::AsyncValue<std::optional<ClassMeta>>, QString> subClassMetaProvider
    = classFamily<std::optional<ClassMeta>>(
        [](const ClassDetailRepository& repository, const QString& id) { return repository.watchMeta(id); });

const state::Family<state::AsyncValue<QList<ClassOffering>>, QString> classOfferingsProvider
    = classFamily<QList<ClassOffering>>(
        [](const ClassDetailRepository& repository, const QString& id) { return repository.watchOfferings(id); });

} // namespace quillora::classes
