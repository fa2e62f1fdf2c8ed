#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/dashboard/data/dashboard_local.h"
#include "features/dashboard/domain/count_tiles.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quillora::dashboard {

// The school's counts, following the local database; one empty map while the database is not open.
extern const state::Family<state::AsyncValue<SchoolCounts>, QString> schoolCountsProvider;
// A teacher's own counts in the school, read once; none for those who see every class and while signed out or
// without a person row.
extern const state::Family<state::AsyncValue<std::optional<OwnCounts>>, QString> ownCountsProvider;
// A guardian's children (by auth user id), following the local database; one empty list while it is not open.
extern const state::Family<state::AsyncValue<QList<ChildView>>, QString> childrenProvider;

// The backend's answers, read once per life of the value (the dashboard shown again reads again).
extern const state::Provider<state::AsyncValue<int>> openScholarshipsProvider;
extern const state::Family<state::AsyncValue<int>, QString> reportedCasesProvider;
extern const state::Provider<state::AsyncValue<int>> guidedClassesProvider;
extern const state::Provider<state::AsyncValue<std::optional<QJsonObject>>> myOrganisationProvider;

} // namespace quillora::dashboard
