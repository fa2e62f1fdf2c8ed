#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/staff/data/staff_payment_repository.h"

#include <memory>

namespace quillora::staff {

extern const state::Provider<std::shared_ptr<const StaffPaymentRepository>> staffPaymentRepositoryProvider;

// A school's payments, live (by school id); one empty list while the database is not open.
extern const state::Family<state::AsyncValue<QList<StaffPayment>>, QString> staffPaymentsProvider;
// A school's staff with their salaries, live; one empty list while the database is not open.
extern const state::Family<state::AsyncValue<QList<PayStaffMember>>, QString> payStaffProvider;
// The payment steps the server refused because another device had moved the payment on, live.
extern const state::Provider<state::AsyncValue<QList<RefusedPaymentStep>>> refusedPaymentStepsProvider;

} // namespace quillora::staff
