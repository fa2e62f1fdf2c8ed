/*
 * Builds the admissions repository from the backend client and derives each school's live list of
 * applications from it. Both steps go through ref.watch, so each depends on the provider before
 * it.
 */
#include "features/admissions/presentation/admission_providers.h"

#include "core/session/backend_client_provider.h"
#include "core/state/ref.h"
#include "data/local/power_sync_db.h"

namespace quillora::admissions {

const state::Provider<std::shared_ptr<const AdmissionsRepository>> admissionsRepositoryProvider
    = state::provider([](state::Ref& ref) {
          return std::make_shared<const AdmissionsRepository>(ref.watch(session::backendClientProvider));
      });

const state::Family<state::AsyncValue<QList<Admission>>, QString> admissionsProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          // While the database is not ready the repository is not even asked for.
          if (!local::powerSyncReady) {
              return ref.stream(state::Stream<QList<Admission>>::of({}));
          }
          return ref.stream(ref.watch(admissionsRepositoryProvider)->watch(schoolId));
      });

} // namespace quillora::admissions
