#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/discipline/data/discipline_repository.h"

#include <memory>

namespace quillora::discipline {

extern const state::Provider<std::shared_ptr<const DisciplineRepository>> disciplinaryRepositoryProvider;

// The school's cases, live; an empty list while the local database is not open; disposed when nobody watches.
extern const state::Family<state::AsyncValue<QList<DisciplinaryAction>>, QString> disciplinaryActionsProvider;

} // namespace quillora::discipline
