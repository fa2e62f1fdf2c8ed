#include "features/classes/presentation/class_providers.h"

#include "core/state/ref.h"

namespace quillora::classes {

namespace {

state::Stream<QList<LevelView>> emptyOnce()
{
    return state::Stream<QList<LevelView>>::create([](auto onValue, auto) {
        onValue(QList<LevelView>());
        return std::function<void()>();
    });
}

} // namespace

const state::Provider<std::shared_ptr<const ClassStructureRepository>> classStructureRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const ClassStructureRepository>(); }, state::keepAlive);

const state::Family<state::AsyncValue<QList<LevelView>>, QString> classStructureProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          const auto repository = ref.watch(classStructureRepositoryProvider);
          return ref.stream(repository->isReady() ? repository->watchStructure(schoolId) : emptyOnce());
      });

const state::Family<state::AsyncValue<QList<LevelView>>, TeacherClassesKey> teacherClassStructureProvider
    = state::family<TeacherClassesKey>([](state::Ref& ref, const TeacherClassesKey& key) {
          const auto repository = ref.watch(classStructureRepositoryProvider);
          return ref.stream(
              repository->isReady() ? repository->watchStructureForTeacher(key.second, key.first) : emptyOnce());
      });

} // namespace quillora::classes
