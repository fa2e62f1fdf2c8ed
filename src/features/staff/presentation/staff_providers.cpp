/*
 * Supplies live staff data to the widgets through providers. The three families watch the single
 * repository provider and turn one of its database streams into an AsyncValue for the given key.
 * Before the repository is ready they stream a single empty value instead, so no database watch is
 * started on a closed database.
 */
#include "features/staff/presentation/staff_providers.h"

#include "core/state/ref.h"

namespace quillora::staff {

const state::Provider<std::shared_ptr<const StaffRepository>> staffRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const StaffRepository>(); }, state::keepAlive);

const state::Family<state::AsyncValue<QList<StaffMember>>, QString> staffProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          // Watching the repository, rather than reading it, makes this provider depend on it.
          const auto repository = ref.watch(staffRepositoryProvider);
          return ref.stream(
              repository->isReady() ? repository->watchStaff(schoolId) : state::Stream<QList<StaffMember>>::of({}));
      });

const state::Family<state::AsyncValue<QList<RemovedPerson>>, QString> removedStaffProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          const auto repository = ref.watch(staffRepositoryProvider);
          return ref.stream(repository->isReady() ? repository->watchRemovedStaff(schoolId)
                                                  : state::Stream<QList<RemovedPerson>>::of({}));
      });

const state::Family<state::AsyncValue<std::optional<StaffDetail>>, StaffDetailKey> staffDetailProvider
    = state::family<StaffDetailKey>([](state::Ref& ref, const StaffDetailKey& key) {
          const auto repository = ref.watch(staffRepositoryProvider);
          // The key holds the person id first, while watchDetail gets the school id first, hence
          // second before first. Both are QString, so a swap would still compile.
          return ref.stream(repository->isReady() ? repository->watchDetail(key.second, key.first)
                                                  : state::Stream<std::optional<StaffDetail>>::of({}));
      });

} // namespace quillora::staff
