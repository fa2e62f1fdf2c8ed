#include "features/sync_status/presentation/account_sync_failures.h"

#include "data/local/power_sync_db.h"
#include "features/auth/presentation/current_person.h"

namespace quillora::sync_status {

const state::Provider<state::AsyncValue<QList<SyncFailure>>> syncFailuresProvider
    = state::provider([](state::Ref& ref) -> state::AsyncValue<QList<SyncFailure>> {
          const std::optional<QString> account = ref.watch(auth::signedInUserIdProvider);
          if (!local::powerSyncReady || !account)
              return state::AsyncValue<QList<SyncFailure>>::data({});
          return ref.stream(watchSyncFailures(*account));
      });

} // namespace quillora::sync_status
