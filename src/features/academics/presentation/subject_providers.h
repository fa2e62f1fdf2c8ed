#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/academics/domain/subject_row.h"

#include <utility>

namespace quillora::academics {

// The school's subjects (by school id) and a teacher's (by school id, person id), live; one empty list while the
// local database is not open; disposed when nobody watches.
extern const state::Family<state::AsyncValue<QList<SubjectRow>>, QString> schoolSubjectsProvider;
extern const state::Family<state::AsyncValue<QList<SubjectRow>>, std::pair<QString, QString>> teacherSubjectsProvider;

} // namespace quillora::academics
