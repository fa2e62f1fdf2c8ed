#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/overview/domain/overview_records.h"

#include <QString>

#include <optional>

namespace quillora::overview {

// A school's figures as they change (by school id; disposed when the last strip goes). While the local database is
// not open, one none without a query.
extern const state::Family<state::AsyncValue<std::optional<AdmissionsOverview>>, QString> admissionsOverviewProvider;
extern const state::Family<state::AsyncValue<std::optional<StudentsOverview>>, QString> studentsOverviewProvider;
extern const state::Family<state::AsyncValue<std::optional<StaffOverview>>, QString> staffOverviewProvider;
extern const state::Family<state::AsyncValue<std::optional<AttendanceOverview>>, QString> attendanceOverviewProvider;
extern const state::Family<state::AsyncValue<std::optional<PromotionOverview>>, QString> promotionOverviewProvider;
extern const state::Family<state::AsyncValue<std::optional<FeesOverview>>, QString> feesOverviewProvider;

} // namespace quillora::overview
