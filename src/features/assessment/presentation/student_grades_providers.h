#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/assessment/data/student_grades_repository.h"
#include "features/assessment/domain/grades_viewer.h"
#include "features/assessment/domain/student_grades.h"

#include <memory>
#include <optional>

namespace quillora::assessment {

// One pupil's marks over a set of terms, as the viewer may see them; `termIds` joined by ",", empty for none.
struct StudentMarksKey {
    GradesViewer viewer;
    std::optional<QString> currentTermId;
    QString studentId;
    QString termIds;

    friend bool operator==(const StudentMarksKey&, const StudentMarksKey&) = default;
};
size_t qHash(const StudentMarksKey& key, size_t seed = 0) noexcept;

// One pupil's class standing over a set of terms, as the viewer may see it.
struct ClassStandingKey {
    GradesViewer viewer;
    QString studentId;
    QString termIds;

    friend bool operator==(const ClassStandingKey&, const ClassStandingKey&) = default;
};
size_t qHash(const ClassStandingKey& key, size_t seed = 0) noexcept;

// The one repository.
extern const state::Provider<std::shared_ptr<const StudentGradesRepository>> studentGradesRepositoryProvider;
// The pupils a viewer may look up, live (disposed when nobody watches).
extern const state::Family<state::AsyncValue<QList<GradePupil>>, GradesViewer> gradeStudentsProvider;
// A pupil's subject summaries, live.
extern const state::Family<state::AsyncValue<QList<SubjectSummary>>, StudentMarksKey> studentMarksProvider;
// A pupil's standing, computed once while it is watched; none when it has none.
extern const state::Family<state::AsyncValue<std::optional<ClassStanding>>, ClassStandingKey> classStandingProvider;

} // namespace quillora::assessment
