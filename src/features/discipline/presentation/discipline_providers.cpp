/*
 * Supplies one shared repository and, for each school id, a stream of cases read through it.
 */
#include "features/discipline/presentation/discipline_providers.h"

#include "core/state/ref.h"
#include "data/local/power_sync_db.h"

namespace quillora::discipline {

const state::Provider<std::shared_ptr<const DisciplineRepository>> disciplinaryRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const DisciplineRepository>(); }, state::keepAlive);

const state::Family<state::AsyncValue<QList<DisciplinaryAction>>, QString> disciplinaryActionsProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          const auto repository = ref.watch(disciplinaryRepositoryProvider);
          // The flag is read when this function runs and is not watched. The fallback delivers an
          // empty list, so the page shows its empty state instead of a lasting spinner.
          return ref.stream(local::powerSyncReady ? repository->watchActions(schoolId)
                                                  : state::Stream<QList<DisciplinaryAction>>::of({}));
      });

} // namespace quillora::discipline
