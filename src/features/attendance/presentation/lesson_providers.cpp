/*
 * Feeds the attendance screens from one shared repository through providers keyed by lesson or by
 * teacher. A family answers with an empty list while the local database is not open, and otherwise
 * passes the key's fields to a repository read. Rolls also follow a save counter, which the two
 * teacher lists do not.
 */
#include "features/attendance/presentation/lesson_providers.h"

#include "core/state/ref.h"
#include "data/local/power_sync_db.h"

namespace quillora::attendance {

namespace {

// Gives the closed-database branches a task of the same type as the real read, so callers get an
// empty list rather than an error.
template <typename T> QCoro::Task<QList<T>> nothingYet()
{
    co_return QList<T> {};
}

} // namespace

const state::Provider<std::shared_ptr<const ClassAttendanceRepository>> classAttendanceRepositoryProvider
    = state::provider(
        [](state::Ref&) { return std::make_shared<const ClassAttendanceRepository>(); }, state::keepAlive);

const state::ValueProvider<int> lessonRegisterSavesProvider = state::value(0, state::keepAlive);

const state::Family<state::AsyncValue<QList<ClassAttendee>>, LessonRollKey> lessonRollProvider
    = state::family<LessonRollKey>([](state::Ref& ref, const LessonRollKey& key) {
          // Watched ahead of the early return, so that a roll answered with an empty list also
          // depends on the counter and is built again after a save.
          ref.watch(lessonRegisterSavesProvider);
          if (!local::powerSyncReady)
              return ref.task(nothingYet<ClassAttendee>());
          const auto repository = ref.watch(classAttendanceRepositoryProvider);
          return ref.task(repository->lessonRoll(key.date, key.period, key.subClassId));
      });

const state::Family<state::AsyncValue<QList<ClassPeriod>>, TeacherLessonsKey> teacherClassesProvider
    = state::family<TeacherLessonsKey>([](state::Ref& ref, const TeacherLessonsKey& key) {
          if (!local::powerSyncReady)
              return ref.task(nothingYet<ClassPeriod>());
          const auto repository = ref.watch(classAttendanceRepositoryProvider);
          // The key's weekday is not passed on, so keys that differ in it alone would read the
          // same list twice.
          return ref.task(repository->taughtClasses(key.schoolId, key.teacherPersonId));
      });

const state::Family<state::AsyncValue<QList<ClassPeriod>>, TeacherLessonsKey> teacherPeriodsProvider
    = state::family<TeacherLessonsKey>([](state::Ref& ref, const TeacherLessonsKey& key) {
          if (!local::powerSyncReady)
              return ref.task(nothingYet<ClassPeriod>());
          const auto repository = ref.watch(classAttendanceRepositoryProvider);
          return ref.task(repository->periodsFor(key.dayOfWeek, key.schoolId, key.teacherPersonId));
      });

} // namespace quillora::attendance
