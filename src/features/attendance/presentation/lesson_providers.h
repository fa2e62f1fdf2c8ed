#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/attendance/data/class_attendance_repository.h"

#include <QHash>

#include <memory>

namespace quillora::attendance {

// Which lesson roll to read: the date, the period and the class.
struct LessonRollKey {
    QString date;
    int period = 0;
    QString subClassId;
    friend bool operator==(const LessonRollKey&, const LessonRollKey&) = default;
};
inline size_t qHash(const LessonRollKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.date, key.period, key.subClassId);
}

// Whose lessons to read: the school and the person, with the weekday for the timetabled ones (0 for taught classes).
struct TeacherLessonsKey {
    int dayOfWeek = 0;
    QString schoolId;
    QString teacherPersonId;
    friend bool operator==(const TeacherLessonsKey&, const TeacherLessonsKey&) = default;
};
inline size_t qHash(const TeacherLessonsKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.dayOfWeek, key.schoolId, key.teacherPersonId);
}

// The one repository of the lesson register.
extern const state::Provider<std::shared_ptr<const ClassAttendanceRepository>> classAttendanceRepositoryProvider;
// Counts the lesson registers saved in this scope; every lesson roll is read again when it changes.
extern const state::ValueProvider<int> lessonRegisterSavesProvider;
// The roll of a lesson, read once per key (and after each save); empty while the local database is not open.
extern const state::Family<state::AsyncValue<QList<ClassAttendee>>, LessonRollKey> lessonRollProvider;
// The classes and subjects the person may register (period 0), read once per key.
extern const state::Family<state::AsyncValue<QList<ClassPeriod>>, TeacherLessonsKey> teacherClassesProvider;
// The person's timetabled lessons of the key's weekday, read once per key.
extern const state::Family<state::AsyncValue<QList<ClassPeriod>>, TeacherLessonsKey> teacherPeriodsProvider;

} // namespace quillora::attendance
