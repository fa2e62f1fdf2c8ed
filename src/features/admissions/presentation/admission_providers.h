#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/admissions/data/admissions_repository.h"

#include <memory>

namespace quillora::admissions {

// The repository over the process's backend client; a new client gives a new repository.
extern const state::Provider<std::shared_ptr<const AdmissionsRepository>> admissionsRepositoryProvider;

// A school's applications (by school id), live; one empty list while the local database is not open.
extern const state::Family<state::AsyncValue<QList<Admission>>, QString> admissionsProvider;

} // namespace quillora::admissions
