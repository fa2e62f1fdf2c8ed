/*
 * Builds the six per-school providers from one template, which takes a pointer to a repository
 * query and returns a family keyed by school id. Each provider streams either a single empty
 * optional or the query's records wrapped in optionals, so a strip can tell a closed database from
 * a record of zeros.
 */
#include "features/overview/presentation/overview_providers.h"

#include "core/state/ref.h"
#include "data/local/power_sync_db.h"
#include "features/overview/data/overview_repository.h"

namespace quillora::overview {

namespace {

template <typename Record> using Method = state::Stream<Record> (OverviewRepository::*)(QString) const;

// The family over one of the repository's queries, its records made optional.
template <typename Record> auto overviewFamily(Method<Record> method)
{
    return state::family<QString>([method](state::Ref& ref, const QString& schoolId) {
        using Value = std::optional<Record>;
        // Tested before the repository is used, as its queries leave it to the caller to see that
        // the database is open.
        if (!local::powerSyncReady) {
            return ref.stream(state::Stream<Value>::of({}));
        }
        const auto repository = ref.watch(overviewRepositoryProvider);
        // The records are wrapped because both returns of this lambda must have the same type,
        // that of a stream of optionals.
        return ref.stream(
            ((*repository).*method)(schoolId).map([](Record record) { return Value(std::move(record)); }));
    });
}

} // namespace

const state::Family<state::AsyncValue<std::optional<AdmissionsOverview>>, QString> admissionsOverviewProvider
    = overviewFamily(&OverviewRepository::admissions);
const state::Family<state::AsyncValue<std::optional<StudentsOverview>>, QString> studentsOverviewProvider
    = overviewFamily(&OverviewRepository::students);
const state::Family<state::AsyncValue<std::optional<StaffOverview>>, QString> staffOverviewProvider
    = overviewFamily(&OverviewRepository::staff);
const state::Family<state::AsyncValue<std::optional<AttendanceOverview>>, QString> attendanceOverviewProvider
    = overviewFamily(&OverviewRepository::attendance);
const state::Family<state::AsyncValue<std::optional<PromotionOverview>>, QString> promotionOverviewProvider
    = overviewFamily(&OverviewRepository::promotions);
const state::Family<state::AsyncValue<std::optional<FeesOverview>>, QString> feesOverviewProvider
    = overviewFamily(&OverviewRepository::fees);

} // namespace quillora::overview
