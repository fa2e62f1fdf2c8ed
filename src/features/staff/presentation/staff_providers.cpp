#include "features/staff/presentation/staff_providers.h"

#include "core/state/ref.h"

namespace quillora::staff {

namespace {

template <typename T> state::Stream<T> once(T value)
{
    return state::Stream<T>::create([value = std::move(value)](auto onValue, auto) {
        onValue(value);
        return std::function<void()>();
    });
}

} // namespace

const state::Provider<std::shared_ptr<const StaffRepository>> staffRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const StaffRepository>(); }, state::keepAlive);

const state::Family<state::AsyncValue<QList<StaffMember>>, QString> staffProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          const auto repository = ref.watch(staffRepositoryProvider);
          return ref.stream(repository->isReady() ? repository->watchStaff(schoolId) : once(QList<StaffMember>()));
      });

const state::Family<state::AsyncValue<QList<RemovedPerson>>, QString> removedStaffProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          const auto repository = ref.watch(staffRepositoryProvider);
          return ref.stream(
              repository->isReady() ? repository->watchRemovedStaff(schoolId) : once(QList<RemovedPerson>()));
      });

const state::Family<state::AsyncValue<std::optional<StaffDetail>>, StaffDetailKey> staffDetailProvider
    = state::family<StaffDetailKey>([](state::Ref& ref, const StaffDetailKey& key) {
          const auto repository = ref.watch(staffRepositoryProvider);
          return ref.stream(repository->isReady() ? repository->watchDetail(key.second, key.first)
                                                  : once(std::optional<StaffDetail>()));
      });

} // namespace quillora::staff
