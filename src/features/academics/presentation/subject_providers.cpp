/*
 * Ties the academics repository's subject watches to the state layer. Each family takes its key,
 * gets the repository through ref.watch and hands the ref a stream that liveListOrEmpty makes from
 * the matching watch call.
 */
#include "features/academics/presentation/subject_providers.h"

#include "core/state/ref.h"
#include "data/repositories/live_list.h"
#include "features/academics/data/academics_repository.h"

namespace quillora::academics {

const state::Family<state::AsyncValue<QList<SubjectRow>>, QString> schoolSubjectsProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          const auto repository = ref.watch(academicsRepositoryProvider);
          return ref.stream(
              repositories::liveListOrEmpty<SubjectRow>([&] { return repository->watchSubjects(schoolId); }));
      });

// The key holds the school id first and the person id second. Both are QString, so a caller that
// swaps them still compiles and asks for the wrong rows.
const state::Family<state::AsyncValue<QList<SubjectRow>>, std::pair<QString, QString>> teacherSubjectsProvider
    = state::family<std::pair<QString, QString>>([](state::Ref& ref, const std::pair<QString, QString>& key) {
          const auto repository = ref.watch(academicsRepositoryProvider);
          return ref.stream(repositories::liveListOrEmpty<SubjectRow>(
              [&] { return repository->watchSubjectsForTeacher(key.first, key.second); }));
      });

} // namespace quillora::academics
