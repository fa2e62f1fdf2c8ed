/*
 * Supplies the register's repository and, on top of it, a live class list for each school id. The
 * class list watches the repository provider, so replacing the repository rebuilds the stream.
 */
#include "features/attendance/presentation/attendance_providers.h"

#include "core/state/ref.h"
#include "data/local/power_sync_db.h"

namespace quillora::attendance {

const state::Provider<std::shared_ptr<const AttendanceRepository>> attendanceRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const AttendanceRepository>(); }, state::keepAlive);

const state::Family<state::AsyncValue<QList<ClassOption>>, QString> attendanceClassesProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          // Tested before the repository is touched, so no query starts without an open database.
          if (!local::powerSyncReady)
              return ref.stream(state::Stream<QList<ClassOption>>::of({}));
          const auto repository = ref.watch(attendanceRepositoryProvider);
          return ref.stream(repository->watchClasses(schoolId));
      });

} // namespace quillora::attendance
