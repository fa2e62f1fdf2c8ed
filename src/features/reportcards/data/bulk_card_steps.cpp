/*
 * Applies one workflow action to the cards of a run, one at a time, and counts the results.
 * Releases go through the card files, whose errors are caught and counted; other actions go
 * through the repository, whose errors leave the loop.
 */
#include "features/reportcards/data/bulk_card_steps.h"

#include "features/reportcards/data/report_card_files.h"

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

QCoro::Task<BulkOutcome> runBulkStep(const ReportRepository& repository, const ReportCardFiles& files, BulkRun run)
{
    BulkOutcome outcome;
    ReleaseDocuments release; // the class built once for every card the run stores
    for (const ReportRow& row : std::as_const(run.rows)) {
        // A card passed over here counts neither as updated nor as failed: when `statuses` lacks
        // "draft", a pupil missing from `known` is skipped.
        if (!run.statuses.contains(run.known.value(row.studentId, u"draft"_s)))
            continue;
        if (run.action == u"release") {
            bool stored = true;
            try {
                const l10n::DocumentLanguage language = run.language ? run.language() : l10n::DocumentLanguage();
                auto storing = files.store(language, run.schoolId, row.studentId, run.termId, &release);
                co_await storing;
            } catch (...) {
                stored = false;
            }
            if (!stored) {
                ++outcome.failed;
                continue;
            }
        } else {
            auto writing = repository.advanceReportCard(run.action, row, run.schoolId, run.termId, run.signerPersonId);
            co_await writing;
        }
        ++outcome.updated;
    }
    co_return outcome;
}

} // namespace quillora::reportcards
