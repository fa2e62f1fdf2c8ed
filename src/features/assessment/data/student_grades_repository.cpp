/*
 * Finds the pupils a viewer may see, one pupil's marks grouped by subject, and that pupil's
 * standing in the class. The queries share reachOf, which turns the viewer into an SQL condition
 * and appends the matching parameters, so text and parameters must be built in the same order.
 * watchStudents and watchMarks return live streams whose rows are mapped to domain values, while
 * standing is computed once per call from the report cards of the whole class.
 */
#include "features/assessment/data/student_grades_repository.h"

#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/live_list.h"
#include "data/repositories/teaching_scope.h"
#include "features/reportcards/data/report_document_builder.h"

using namespace Qt::StringLiterals;

namespace quillora::assessment {
namespace {

const QString kStudents
    = u"SELECT s.id AS id, s.first_name || ' ' || s.last_name AS name, COALESCE(s.student_code, '') AS code, "
      "COALESCE(sc.name, '') AS class_name FROM student s LEFT JOIN sub_class sc ON sc.id = s.current_sub_class_id "
      "WHERE "_s;
const QString kStudentsOrder = u" ORDER BY s.last_name, s.first_name"_s;

// Every stored mark of the pupil in the listed terms; its terms follow.
const QString kMarkedHead
    = u"SELECT subject, term_id, assessment, max_score, score FROM ( SELECT sub.name AS subject, a.term_id AS "
      "term_id, a.name AS assessment, a.max_score AS max_score, m.score AS score, a.created_at AS created_at FROM "
      "mark m JOIN assessment a ON a.id = m.assessment_id JOIN subject_offering o ON o.id = a.subject_offering_id "
      "JOIN subject sub ON sub.id = o.subject_id WHERE m.student_id = ? AND a.term_id IN ("_s;

// The current term's assessments of the pupil's class subjects, the subjects the pupil takes, without a mark row
// of the pupil; parameters: the term, the pupil, the pupil.
const QString kUnmarked
    = u" UNION ALL SELECT sub.name AS subject, a.term_id AS term_id, a.name AS assessment, a.max_score AS max_score, "
      "NULL AS score, a.created_at AS created_at FROM subject_offering so JOIN subject sub ON sub.id = so.subject_id "
      "JOIN assessment a ON a.subject_offering_id = so.id AND a.term_id = ? JOIN student st ON st.id = ? WHERE "
      "st.current_sub_class_id = so.sub_class_id AND ( COALESCE((SELECT l.allows_subject_choice FROM sub_class sc "
      "JOIN level l ON l.id = sc.level_id WHERE sc.id = so.sub_class_id), 0) = 0 OR st.subject_group_id IS NULL OR "
      "NOT EXISTS (SELECT 1 FROM subject_group g WHERE g.id = st.subject_group_id) OR EXISTS (SELECT 1 FROM "
      "subject_group_subject gs WHERE gs.subject_group_id = st.subject_group_id AND gs.subject_id = so.subject_id "
      "AND COALESCE(gs.is_compulsory, 1) = 1) OR EXISTS (SELECT 1 FROM subject_group_subject gs JOIN "
      "student_subject_selection sss ON sss.subject_id = gs.subject_id AND sss.student_id = st.id WHERE "
      "gs.subject_group_id = st.subject_group_id AND gs.subject_id = so.subject_id AND COALESCE(gs.is_compulsory, "
      "1) = 0 AND (sss.term_id IS NULL OR so.term_id IS NULL OR sss.term_id = so.term_id))) AND NOT EXISTS ( SELECT "
      "1 FROM mark m2 WHERE m2.assessment_id = a.id AND m2.student_id = ? )"_s;

// The viewer's reach as a condition on the pupil `s`, its values appended to `params`.
QString reachOf(const GradesViewer& viewer, local::Params& params)
{
    // The school id goes in first because the condition in each case below opens with `s.school_id
    // = ?`.
    params.append(viewer.schoolId);
    switch (viewer.reach) {
    case GradesReach::school:
        return u"s.school_id = ?"_s;
    case GradesReach::taught:
        // The first value fills the class master check; the other two are for the placeholders
        // inside kTeachesOffering, so a change to their number there must be matched here.
        params << viewer.who << viewer.who << viewer.who;
        return u"s.school_id = ? AND (EXISTS (SELECT 1 FROM sub_class c WHERE c.id = s.current_sub_class_id AND "
               "c.class_master_person_id = ?) OR EXISTS (SELECT 1 FROM subject_offering o WHERE o.sub_class_id = "
               "s.current_sub_class_id AND "_s
            + repositories::kTeachesOffering + u"))"_s;
    case GradesReach::children:
        params << viewer.who;
        return u"s.school_id = ? AND EXISTS (SELECT 1 FROM guardian_link g WHERE g.student_id = s.id AND "
               "g.guardian_person_id = ?)"_s;
    case GradesReach::self:
        // Here `who` is compared with an auth user id, while the two cases above compare it with
        // person ids. The caller has to fill it to suit the reach.
        params << viewer.who;
        return u"s.school_id = ? AND s.auth_user_id = ?"_s;
    }
    return u"0"_s;
}

std::optional<QString> textOrNone(const QVariant& value)
{
    return value.isNull() ? std::nullopt : std::optional(value.toString());
}

// Assessments without a mark row arrive from kUnmarked with a NULL score; nullopt keeps them apart
// from a real 0.
std::optional<double> realOrNone(const QVariant& value)
{
    return value.isNull() ? std::nullopt : std::optional(value.toDouble());
}

QList<GradePupil> pupilsOf(const local::ResultSet& rows)
{
    QList<GradePupil> pupils;
    pupils.reserve(rows.size());
    for (const local::Row& row : rows) {
        // Joining names with `||` gives NULL when either part is NULL, hence the fallback for the
        // name. Code and class name already went through COALESCE in the query.
        pupils.append(GradePupil {row[u"id"].toString(), textOrNone(row[u"name"]).value_or(QString()),
            row[u"code"].toString(), row[u"class_name"].toString()});
    }
    return pupils;
}

QList<SubjectSummary> summariesOf(const local::ResultSet& rows)
{
    QList<GradeRow> marks;
    marks.reserve(rows.size());
    for (const local::Row& row : rows) {
        marks.append(GradeRow {textOrNone(row[u"subject"]), textOrNone(row[u"term_id"]), textOrNone(row[u"assessment"]),
            realOrNone(row[u"max_score"]), realOrNone(row[u"score"])});
    }
    // Rows are handed over in query order: subject, then creation time, then assessment name.
    return groupMarks(marks);
}

} // namespace

// The pointer is kept as given and reaches the report builder only in standing(), so it must still
// be valid then.
StudentGradesRepository::StudentGradesRepository(const reportcards::ReportReads* reads)
    : m_reads(reads)
{
}

state::Stream<QList<GradePupil>> StudentGradesRepository::watchStudents(GradesViewer viewer) const
{
    return repositories::liveListOrEmpty<GradePupil>([&] {
        local::Params params;
        // reachOf fills params while the text is put together, so this line has to run before
        // params is passed to watch().
        const QString sql = kStudents + reachOf(viewer, params) + kStudentsOrder;
        return state::liveStream(local::powerSyncDb->watch(sql, params)).map(&pupilsOf);
    });
}

state::Stream<QList<SubjectSummary>> StudentGradesRepository::watchMarks(
    GradesViewer viewer, std::optional<QString> currentTermId, QString studentId, QList<QString> termIds) const
{
    // No terms means no marks; answering here also avoids an empty `IN ()` in the query.
    if (termIds.isEmpty())
        return state::Stream<QList<SubjectSummary>>::of({});
    return repositories::liveListOrEmpty<SubjectSummary>([&] {
        // Parameters are appended in step with the SQL. For terms T1 and T2, with T2 current and a
        // viewer who reaches the school, they are: pupil, T1, T2; then T2, pupil, pupil for
        // kUnmarked; then pupil and school for the closing reach check.
        local::Params params {studentId};
        QStringList marks;
        for (const QString& termId : termIds) {
            marks.append(u"?"_s);
            params.append(termId);
        }
        QString sql = kMarkedHead + marks.join(u',') + u")"_s;
        // Assessments still without a mark are added for the current term alone, and just when it
        // was asked for; other terms show stored marks only. UNION ALL brings no duplicates
        // between the halves, because kUnmarked skips assessments that have a mark row of the
        // pupil.
        if (currentTermId && termIds.contains(*currentTermId)) {
            sql += kUnmarked;
            params << *currentTermId << studentId << studentId;
        }
        // Outside the viewer's reach the pupil has no marks at all.
        sql += u") WHERE EXISTS (SELECT 1 FROM student s WHERE s.id = ? AND "_s;
        // Must come before reachOf, whose own values belong after the `s.id = ?` placeholder.
        params.append(studentId);
        sql += reachOf(viewer, params) + u") ORDER BY subject, created_at, assessment"_s;
        return state::liveStream(local::powerSyncDb->watch(sql, params)).map(&summariesOf);
    });
}

QCoro::Task<std::optional<ClassStanding>> StudentGradesRepository::standing(
    GradesViewer viewer, QString studentId, QList<QString> termIds) const
{
    if (!local::powerSyncReady || termIds.isEmpty())
        co_return std::nullopt;
    local::Params params {studentId};
    const QString sql = u"SELECT s.current_sub_class_id AS cls, s.school_id AS school FROM student s WHERE s.id = ? "
                        "AND "_s
        + reachOf(viewer, params);
    auto reading = local::powerSyncDb->getOptional(sql, params);
    const std::optional<local::Row> pupil = co_await reading;
    // A pupil outside the viewer's reach yields no row, so this check also ends the call before
    // any report card is built.
    if (!pupil || (*pupil)[u"cls"].isNull() || (*pupil)[u"school"].isNull())
        co_return std::nullopt;
    const QString classId = (*pupil)[u"cls"].toString();
    const QString schoolId = (*pupil)[u"school"].toString();

    const reportcards::ReportDocumentBuilder builder(nullptr, m_reads);
    // One tally spans the listed terms, so a pupil ranked in two of them adds two averages.
    StandingTally tally;
    for (const QString& termId : termIds) {
        // The whole class is built because a standing needs the classmates' averages too. The
        // class is the pupil's current one for each term in the list, earlier terms included.
        auto building = builder.buildClass(schoolId, classId, termId);
        const QList<reportcards::ReportCardDocument> cards = co_await building;
        for (const reportcards::ReportCardDocument& card : cards) {
            // A card without any subject average is no result: the pupil is left out of the standing.
            if (card.isRanked())
                tally.add(card.student.id, card.generalAverage);
        }
    }
    co_return tally.standingOf(studentId);
}

} // namespace quillora::assessment
