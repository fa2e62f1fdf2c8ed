#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/students/data/student_enrolment.h"
#include "features/students/data/student_photo_repository.h"
#include "features/students/data/student_repository.h"
#include "features/students/domain/guardian_connection.h"
#include "features/students/domain/student_view.h"

#include <QList>
#include <QString>

#include <memory>

namespace quillora::state {
class ProviderScope;
}

namespace quillora::students {

// The one register of the process (kept).
extern const state::Provider<std::shared_ptr<const StudentRepository>> studentRepositoryProvider;

// The pupils of a school (by school id) that the signed-in user may see, live: every pupil for the office roles
// (canViewAllStudents), else those of the user's own classes (watchStudentsForTeacher of their person row), else
// one empty list; one empty list while the local database is not open. Follows the sign-in state.
extern const state::Family<state::AsyncValue<QList<StudentView>>, QString> studentsProvider;

// The guardians linked to a pupil (by pupil id), by name; an empty list while the local database is not open.
extern const state::Family<state::AsyncValue<QList<GuardianConnection>>, QString> studentGuardiansProvider;

// The enrolment of new pupils over the register, the product service and the signed-in user's token, as
// `scope` provides them (no service and no token where it has no backend).
[[nodiscard]] std::shared_ptr<const StudentEnrolment> studentEnrolmentIn(state::ProviderScope& scope);

// The photo repository over the process's media cache, upload queue and store.
extern const state::Provider<std::shared_ptr<const StudentPhotoRepository>> studentPhotoRepositoryProvider;

} // namespace quillora::students
