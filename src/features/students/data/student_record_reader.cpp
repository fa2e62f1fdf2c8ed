/*
 * Gathers a pupil's page from the local database with five queries, run one after another for the
 * same id. Marks and attendance are first collected into plain lists and then handed to
 * gradesBySubject and tallyAttendance, which do the summing up. The database must be open before
 * the call, since powerSyncDb is dereferenced straight away.
 */
#include "features/students/data/student_record_reader.h"

#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"

using namespace Qt::StringLiterals;

namespace quillora::students {

namespace {

using repositories::optionalText;

// Keeps "no number" apart from zero: NULL or a text such as "abc" gives none, while "12.5" gives
// 12.5.
std::optional<double> numberOf(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

} // namespace

QCoro::Task<StudentRecord> readStudentRecord(QString studentId)
{
    StudentRecord loaded;
    local::Database& db = *local::powerSyncDb;
    const local::Params id = local::makeParams(studentId);
    loaded.student = co_await db.getOptional(
        u"SELECT first_name, last_name, gender, status, date_of_birth, student_code, guardian_name, guardian_phone, "
        "guardian_email, previous_class FROM student WHERE id = ?"_s,
        id);
    // These are inner joins, so a mark counts only when its assessment, offering and subject are
    // all on the device.
    const local::ResultSet marks = co_await db.getAll(
        u"SELECT m.score AS score, a.max_score AS max_score, sub.name AS subject FROM mark m "
        "JOIN assessment a ON a.id = m.assessment_id JOIN subject_offering o ON o.id = a.subject_offering_id "
        "JOIN subject sub ON sub.id = o.subject_id WHERE m.student_id = ?"_s,
        id);
    QList<MarkEntry> entries;
    for (const local::Row& mark : marks)
        entries.append(
            {numberOf(mark.value(u"score")), numberOf(mark.value(u"max_score")), optionalText(mark.value(u"subject"))});
    loaded.grades = gradesBySubject(entries);
    // Left joins keep the pupil's row when they have no class or group: the names are then NULL,
    // and placement is none only when the pupil is missing.
    loaded.placement = co_await db.getOptional(
        u"SELECT st.current_sub_class_id AS class_id, sc.name AS class_name, l.name AS level_name, "
        "l.allows_subject_choice AS choice, g.name AS group_name FROM student st "
        "LEFT JOIN sub_class sc ON sc.id = st.current_sub_class_id LEFT JOIN level l ON l.id = sc.level_id "
        "LEFT JOIN subject_group g ON g.id = st.subject_group_id WHERE st.id = ?"_s,
        id);
    const local::ResultSet electives = co_await db.getAll(
        u"SELECT sub.name AS name FROM student_subject_selection sel JOIN subject sub ON sub.id = sel.subject_id "
        "WHERE sel.student_id = ? AND sel.term_id IS NULL ORDER BY sub.name"_s,
        id);
    for (const local::Row& elective : electives)
        loaded.electives.append(elective.value(u"name").toString());
    // The trailing underscore is needed because "register" is a reserved word in C++.
    const local::ResultSet register_
        = co_await db.getAll(u"SELECT status FROM attendance_record WHERE student_id = ?"_s, id);
    QList<std::optional<QString>> statuses;
    for (const local::Row& entry : register_)
        statuses.append(optionalText(entry.value(u"status")));
    loaded.attendance = tallyAttendance(statuses);
    co_return loaded;
}

} // namespace quillora::students
