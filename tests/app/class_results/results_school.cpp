/*
 * Fills the local database with a small school through plain SQL inserts, for tests that compute
 * or show class results. The calls build on each other: seedSchool writes the years, terms, levels
 * and the subject, addClass adds a class with its offering and assessments, and addPupil adds a
 * pupil with marks on those assessments. Ids are derived from the class and sequence ids, so later
 * calls can name earlier rows without a lookup. The local database has to be open first.
 */
#include "results_school.h"

#include "core/async/run_task.h"
#include "data/local/power_sync_db.h"

using namespace Qt::StringLiterals;
using namespace quillora;

namespace class_results_test {
namespace {

void run(const QString& sql, const local::Params& params = {})
{
    // Waits for each statement, so the rows are in place before the next one refers to them.
    async::runTask(local::powerSyncDb->execute(sql, params));
}

QString sequenceMark(const QString& classId, const QString& sequenceId)
{
    // The id of an assessment, such as "C1-Q1". addClass writes it and addPupil refers to it, so
    // both must build it here.
    return classId + u'-' + sequenceId;
}

} // namespace

void seedSchool()
{
    run(u"INSERT INTO school (id, name) VALUES ('S', 'Lycée de Test')"_s);
    run(u"INSERT INTO academic_year (id, school_id, label, starts_on, is_current) VALUES "
        "('Y1', 'S', '2025/2026', '2025-09-01', 1), ('Y0', 'S', '2024/2025', '2024-09-01', 0)"_s);
    // T0 has the same name and number as T1, so only the year tells them apart. It gets no
    // sequence below, and therefore no marks.
    run(u"INSERT INTO term (id, school_id, academic_year_id, name, sequence, starts_on, ends_on, is_current) VALUES "
        "('T1', 'S', 'Y1', 'Term 1', 1, '2025-09-01', '2025-12-19', 1), "
        "('T2', 'S', 'Y1', 'Term 2', 2, '2026-01-05', '2026-03-27', 0), "
        "('T0', 'S', 'Y0', 'Term 1', 1, '2024-09-01', '2024-12-20', 0)"_s);
    run(u"INSERT INTO level (id, school_id, name, order_index, allows_subject_choice) VALUES "
        "('L1', 'S', 'Form 1', 1, 0), ('L2', 'S', 'Form 2', 2, 0)"_s);
    run(u"INSERT INTO sequence (id, school_id, academic_year_id, term_id, name, sort_order, weight) VALUES "
        "('Q1', 'S', 'Y1', 'T1', 'Sequence 1', 1, 1), ('Q2', 'S', 'Y1', 'T2', 'Sequence 2', 2, 1)"_s);
    run(u"INSERT INTO subject (id, school_id, name, coefficient) VALUES ('MATH', 'S', 'Mathematics', 1)"_s);
}

void addClass(const QString& id, const QString& levelId, const QString& name)
{
    run(u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES (?, 'S', ?, ?)"_s, {id, levelId, name});
    run(u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id) VALUES (?, 'S', 'MATH', ?)"_s,
        {u"O-"_s + id, id});
    for (const auto& [sequence, term] : {std::pair(u"Q1"_s, u"T1"_s), std::pair(u"Q2"_s, u"T2"_s)}) {
        run(u"INSERT INTO assessment (id, school_id, subject_offering_id, term_id, sequence_id, kind, name, weight, "
            "max_score, created_at) VALUES (?, 'S', ?, ?, ?, 'sequence', ?, 1, 20, '2025-10-01T00:00:00Z')"_s,
            {sequenceMark(id, sequence), u"O-"_s + id, term, sequence, sequence});
    }
}

void addPupil(const QString& id, const QString& classId, std::optional<double> term1, std::optional<double> term2)
{
    run(u"INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id) VALUES "
        "(?, 'S', 'Pupil', ?, ?)"_s,
        {id, id, classId});
    for (const auto& [sequence, score] : {std::pair(u"Q1"_s, term1), std::pair(u"Q2"_s, term2)}) {
        // No row is written for a missing mark, which is different from a mark of 0.
        if (!score)
            continue;
        run(u"INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES (?, 'S', ?, ?, ?)"_s,
            {id + u'-' + sequence, sequenceMark(classId, sequence), id, *score});
    }
}

} // namespace class_results_test
