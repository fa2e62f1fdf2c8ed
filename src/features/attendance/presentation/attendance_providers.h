#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/attendance/data/attendance_repository.h"

#include <memory>

namespace quillora::attendance {

// The one repository of the daily register.
extern const state::Provider<std::shared_ptr<const AttendanceRepository>> attendanceRepositoryProvider;
// The school's classes by name, live; one empty list while the local database is not open (by school id).
extern const state::Family<state::AsyncValue<QList<ClassOption>>, QString> attendanceClassesProvider;

} // namespace quillora::attendance
