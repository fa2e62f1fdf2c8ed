#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/staff/data/staff_repository.h"

#include <memory>
#include <optional>
#include <utility>

namespace quillora::staff {

// The one repository, kept for the life of the process.
extern const state::Provider<std::shared_ptr<const StaffRepository>> staffRepositoryProvider;

// A school's staff list, live (by school id); one empty list when the database was not open yet.
extern const state::Family<state::AsyncValue<QList<StaffMember>>, QString> staffProvider;
// The school's removed staff, live; one empty list when the database was not open yet.
extern const state::Family<state::AsyncValue<QList<RemovedPerson>>, QString> removedStaffProvider;

// Whose record in which school: the person id, then the school id.
using StaffDetailKey = std::pair<QString, QString>;
// One person's record, live; one none when the database was not open yet.
extern const state::Family<state::AsyncValue<std::optional<StaffDetail>>, StaffDetailKey> staffDetailProvider;

} // namespace quillora::staff
