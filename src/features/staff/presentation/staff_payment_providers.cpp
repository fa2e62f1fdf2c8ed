/*
 * Offers the payment repository and three live lists read from it to the rest of the program. Each
 * list provider watches the repository provider, asks whether the repository is ready, and turns
 * the chosen stream into an async value.
 */
#include "features/staff/presentation/staff_payment_providers.h"

#include "core/state/ref.h"

namespace quillora::staff {

// Kept alive, so the lists share one repository instead of making their own.
const state::Provider<std::shared_ptr<const StaffPaymentRepository>> staffPaymentRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const StaffPaymentRepository>(); }, state::keepAlive);

const state::Family<state::AsyncValue<QList<StaffPayment>>, QString> staffPaymentsProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          const auto repository = ref.watch(staffPaymentRepositoryProvider);
          return ref.stream(
              repository->isReady() ? repository->watchPayments(schoolId) : state::Stream<QList<StaffPayment>>::of({}));
      });

const state::Family<state::AsyncValue<QList<PayStaffMember>>, QString> payStaffProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          const auto repository = ref.watch(staffPaymentRepositoryProvider);
          return ref.stream(
              repository->isReady() ? repository->watchStaff(schoolId) : state::Stream<QList<PayStaffMember>>::of({}));
      });

const state::Provider<state::AsyncValue<QList<RefusedPaymentStep>>> refusedPaymentStepsProvider
    = state::provider<state::AsyncValue<QList<RefusedPaymentStep>>>([](state::Ref& ref) {
          const auto repository = ref.watch(staffPaymentRepositoryProvider);
          return ref.stream(repository->isReady() ? repository->watchRefusedSteps()
                                                  : state::Stream<QList<RefusedPaymentStep>>::of({}));
      });

} // namespace quillora::staff
