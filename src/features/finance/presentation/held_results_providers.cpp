/*
 * Publishes, by school id, the live list of held pupils and the set of their ids; the second
 * watches the first, so the ids follow the list without a query of their own.
 */
#include "features/finance/presentation/held_results_providers.h"

#include "core/state/ref.h"
#include "features/finance/data/blocked_students_query.h"

namespace quillora::finance {

const state::Family<state::AsyncValue<QList<BlockedStudent>>, QString> blockedStudentsProvider = state::family<QString>(
    [](state::Ref& ref, const QString& schoolId) { return ref.stream(watchBlockedStudents(schoolId)); });

const state::Family<QSet<QString>, QString> heldStudentIdsProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          // Stays empty unless the list has a value. A pupil with several rows is in the set once.
          QSet<QString> ids;
          const state::AsyncValue<QList<BlockedStudent>> list = ref.watch(blockedStudentsProvider(schoolId));
          if (const QList<BlockedStudent>* blocked = list.valueOrNull()) {
              for (const BlockedStudent& student : *blocked)
                  ids.insert(student.studentId);
          }
          return ids;
      });

} // namespace quillora::finance
