#pragma once

#include "core/state/provider.h"
#include "core/state/stream.h"
#include "features/overview/domain/overview_records.h"

#include <QString>

#include <memory>

namespace quillora::local {
class DatabaseHandle;
}

namespace quillora::overview {

// The six live aggregate queries behind the overview strips, each over one school's rows of the local database.
// Each gives a new record whenever a table it reads changes; none writes anything. The callers check that the
// database is open.
class OverviewRepository {
public:
    explicit OverviewRepository(const local::DatabaseHandle& database);
    // The device's local database (powerSyncDb).
    OverviewRepository();

    state::Stream<AdmissionsOverview> admissions(QString schoolId) const;
    state::Stream<StudentsOverview> students(QString schoolId) const;
    state::Stream<StaffOverview> staff(QString schoolId) const;
    state::Stream<AttendanceOverview> attendance(QString schoolId) const;
    state::Stream<PromotionOverview> promotions(QString schoolId) const;
    state::Stream<FeesOverview> fees(QString schoolId) const;

private:
    const local::DatabaseHandle& m_database;
};

// The roles counted as administrative and as teaching staff, in this order.
extern const QStringList kAdministrativeRoles;
extern const QStringList kTeachingRoles;

// The one repository, kept for the life of the process.
extern const state::Provider<std::shared_ptr<const OverviewRepository>> overviewRepositoryProvider;

} // namespace quillora::overview
