#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/guidance/data/guidance_repository.h"

#include <memory>

namespace quillora::guidance {

extern const state::Provider<std::shared_ptr<const GuidanceRepository>> guidanceRepositoryProvider;

// The live lists, each an empty list while the local database is not open; disposed when nobody watches.
// Keyed by pupil, by school and by the signed-in account.
extern const state::Family<state::AsyncValue<QList<WellbeingNote>>, QString> wellbeingNotesProvider;
extern const state::Family<state::AsyncValue<QList<CounselorAssignment>>, QString> counselorAssignmentsProvider;
extern const state::Family<state::AsyncValue<QList<CaseStudent>>, QString> caseloadProvider;

} // namespace quillora::guidance
