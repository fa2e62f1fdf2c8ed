/*
 * Offers the repository's live lists to the widgets as providers looked up by a key. The three
 * list families share one template and one repository provider. The key is a pupil id for notes, a
 * school id for assignments and a user id for the caseload; as all are plain strings, the compiler
 * cannot catch a mix-up.
 */
#include "features/guidance/presentation/guidance_providers.h"

#include "core/state/ref.h"
#include "data/local/power_sync_db.h"

namespace quillora::guidance {

namespace {

// A list of the repository for `key`, or one empty list while the local database is not open.
template <typename T, typename Watch>
state::Family<state::AsyncValue<QList<T>>, QString> guidanceListFamily(Watch watchOf)
{
    return state::family<QString>([watchOf](state::Ref& ref, const QString& key) {
        const auto repository = ref.watch(guidanceRepositoryProvider);
        // With the database closed the widgets get an empty list, and so show their "nothing here"
        // view instead of loading without end.
        return ref.stream(local::powerSyncReady ? watchOf(*repository, key) : state::Stream<QList<T>>::of({}));
    });
}

} // namespace

const state::Provider<std::shared_ptr<const GuidanceRepository>> guidanceRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const GuidanceRepository>(); }, state::keepAlive);

const state::Family<state::AsyncValue<QList<WellbeingNote>>, QString> wellbeingNotesProvider
    = guidanceListFamily<WellbeingNote>(
        [](const GuidanceRepository& repository, const QString& key) { return repository.watchNotes(key); });

const state::Family<state::AsyncValue<QList<CounselorAssignment>>, QString> counselorAssignmentsProvider
    = guidanceListFamily<CounselorAssignment>(
        [](const GuidanceRepository& repository, const QString& key) { return repository.watchAssignments(key); });

const state::Family<state::AsyncValue<QList<CaseStudent>>, QString> caseloadProvider = guidanceListFamily<CaseStudent>(
    [](const GuidanceRepository& repository, const QString& key) { return repository.watchCaseload(key); });

} // namespace quillora::guidance
