#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/sync_status/data/sync_failures.h"

namespace quillora::sync_status {

// The newest 50 refused writes of the signed-in account, newest first, live; empty when signed out and while the
// local database is not ready. Follows the sign-in: the next account on the device sees none of the last one's.
extern const state::Provider<state::AsyncValue<QList<SyncFailure>>> syncFailuresProvider;

} // namespace quillora::sync_status
