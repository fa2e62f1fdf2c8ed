#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/class_results/data/academics_repository.h"
#include "features/class_results/domain/results_summary.h"

#include <memory>
#include <optional>

namespace quillora::class_results {

// The one repository.
extern const state::Provider<std::shared_ptr<const AcademicsRepository>> academicsRepositoryProvider;
// A school's classes, live (by school id; disposed when nobody watches).
extern const state::Family<state::AsyncValue<QList<ClassChoice>>, QString> academicsClassesProvider;
// The summary of a key, computed once while it is watched; none while the local database is not open.
extern const state::Family<state::AsyncValue<std::optional<ResultsSummary>>, SummaryKey> academicsSummaryProvider;

} // namespace quillora::class_results
