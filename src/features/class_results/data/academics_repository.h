#pragma once

#include "core/state/stream.h"
#include "features/class_results/domain/results_summary.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::reportcards {
class ReportReads;
}

namespace quillora::class_results {

// The classes of a school and the summary of their results, from the local database (powerSyncDb). The summary
// takes every pupil's general average from the term report cards that the report document builder makes, so its
// figures are those of the printed cards. Holds no state; database errors rise to the caller.
class AcademicsRepository {
public:
    // `reads` replaces the report builder's reads of the local database (tests count them).
    explicit AcademicsRepository(const reportcards::ReportReads* reads = nullptr);

    // The school's classes by level name, then name; live. One empty list while the local database is not open.
    [[nodiscard]] state::Stream<QList<ClassChoice>> watchClasses(QString schoolId) const;

    // The results of the classes in scope (one class when `subClassId` is given, else a level's when `levelId` is
    // given, else the school's) over the terms, built one class and one term at a time. The empty summary while
    // the local database is not open, without terms, classes or cards. A failure of a build fails the whole.
    QCoro::Task<ResultsSummary> summary(std::optional<QString> levelId, QString schoolId,
        std::optional<QString> subClassId, QList<QString> termIds) const;

private:
    const reportcards::ReportReads* m_reads;
};

} // namespace quillora::class_results
