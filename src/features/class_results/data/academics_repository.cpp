/*
 * Reads a school's classes and builds their results summary from the local database. The class
 * list is a live query mapped row by row, while the summary is a one-off coroutine that selects
 * the classes in scope, builds their report cards class by class and term by term, and hands the
 * running totals to foldSummary. Only the pointer to the report reads is kept between calls, and
 * it is not owned, so it must outlive the repository and its running summaries.
 */
#include "features/class_results/data/academics_repository.h"

#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/live_list.h"
#include "features/reportcards/data/report_document_builder.h"

using namespace Qt::StringLiterals;

namespace quillora::class_results {
namespace {

// The LEFT JOIN keeps classes whose level is unset or has no row, and COALESCE turns their nulls
// into empty strings, which the panel tests for when it lists the levels.
const QString kClassesQuery
    = u"SELECT sc.id AS id, COALESCE(sc.name,'') AS name, COALESCE(sc.level_id,'') AS level_id, "
      "COALESCE(l.name,'') AS level_name FROM sub_class sc LEFT JOIN level l ON l.id = sc.level_id "
      "WHERE sc.school_id = ? ORDER BY l.name, sc.name"_s;

QList<ClassChoice> classChoices(const local::ResultSet& rows)
{
    QList<ClassChoice> classes;
    classes.reserve(rows.size());
    for (const local::Row& row : rows) {
        classes.append(ClassChoice {row[u"id"].toString(), row[u"level_id"].toString(), row[u"level_name"].toString(),
            row[u"name"].toString()});
    }
    return classes;
}

} // namespace

AcademicsRepository::AcademicsRepository(const reportcards::ReportReads* reads)
    : m_reads(reads)
{
}

state::Stream<QList<ClassChoice>> AcademicsRepository::watchClasses(QString schoolId) const
{
    return repositories::liveListOrEmpty<ClassChoice>(
        [&] { return state::liveStream(local::powerSyncDb->watch(kClassesQuery, {schoolId})).map(&classChoices); });
}

QCoro::Task<ResultsSummary> AcademicsRepository::summary(
    std::optional<QString> levelId, QString schoolId, std::optional<QString> subClassId, QList<QString> termIds) const
{
    // Tested before any query, since without terms there would be no cards to build.
    if (!local::powerSyncReady || termIds.isEmpty())
        co_return ResultsSummary();
    QString condition = u"sc.school_id = ?"_s;
    local::Params params {schoolId};
    // The class wins when both ids are given, and the level is then not tested at all. Each branch
    // adds one placeholder and one parameter together, so the two stay in step. Only fixed text
    // enters the SQL.
    if (subClassId) {
        condition += u" AND sc.id = ?"_s;
        params.append(*subClassId);
    } else if (levelId) {
        condition += u" AND sc.level_id = ?"_s;
        params.append(*levelId);
    }
    auto readingClasses = local::powerSyncDb->getAll(
        u"SELECT sc.id AS id, COALESCE(sc.name,'') AS name, COALESCE(l.name,'') AS level_name FROM sub_class sc "
        "LEFT JOIN level l ON l.id = sc.level_id WHERE "_s
            + condition + u" ORDER BY l.name, sc.name"_s,
        params);
    const local::ResultSet classRows = co_await readingClasses;
    if (classRows.isEmpty())
        co_return ResultsSummary();

    const reportcards::ReportDocumentBuilder builder(nullptr, m_reads);
    QList<ClassTotals> classes;
    classes.reserve(classRows.size());
    // Two classes over three terms make six builds, each awaited before the next starts. A class
    // without ranked cards is still appended, with no pupils, and foldSummary drops it.
    for (const local::Row& row : classRows) {
        ClassTotals totals {row[u"id"].toString(), row[u"name"].toString(), row[u"level_name"].toString(), {}, {}};
        for (const QString& termId : termIds) {
            auto building = builder.buildClass(schoolId, totals.subClassId, termId);
            const QList<reportcards::ReportCardDocument> cards = co_await building;
            for (const reportcards::ReportCardDocument& card : cards) {
                // A card without any subject average is no result: the pupil is left out of every figure.
                if (!card.isRanked())
                    continue;
                // Keyed by student id, so a pupil's cards from several terms of this class merge
                // into one total.
                totals.add(card.student.id, card.student.firstName + u' ' + card.student.lastName, card.generalAverage);
            }
        }
        classes.append(std::move(totals));
    }
    co_return foldSummary(classes);
}

} // namespace quillora::class_results
