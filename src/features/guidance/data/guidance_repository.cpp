/*
 * Reads and writes counsellors' notes, their class assignments and the pupils these give them, in
 * the local database. The watch methods return live streams that map each new result set to a
 * fresh list, so a write made here reaches open screens through the database and not through a
 * return value. The choice lists are read once per call and do not update. Apart from the person
 * lookup, which is passed on to the auth records, all of this goes through the process-wide
 * local::powerSyncDb.
 */
#include "features/guidance/data/guidance_repository.h"

#include "core/state/signal_stream.h"
#include "core/utils/uuid.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"
#include "features/auth/data/person_records.h"

using namespace Qt::StringLiterals;

namespace quillora::guidance {

namespace {

using repositories::optionalText;
using repositories::textOrNull;

// Only NULL gives the fallback. With the fallback "other", a NULL category becomes "other" while a
// stored empty string stays empty.
QString guidanceText(const local::Row& row, QStringView column, const QString& fallback = {})
{
    const QVariant value = row[column];
    return value.isNull() ? fallback : value.toString();
}

template <typename T, typename Map> state::Stream<QList<T>> guidanceRows(QString sql, local::Params params, Map map)
{
    // `map` is copied into the stream's own callback because it runs for every later result set,
    // long after this function has returned.
    return state::liveStream(local::powerSyncDb->watch(std::move(sql), std::move(params)))
        .map([map](const local::ResultSet& rows) {
            QList<T> list;
            list.reserve(rows.size());
            for (const local::Row& row : rows)
                list.append(map(row));
            return list;
        });
}

// Expects the query to name its columns `id` and `name`; a query on persons has to alias
// full_name.
QList<GuidanceChoice> choicesOf(const local::ResultSet& rows)
{
    QList<GuidanceChoice> choices;
    for (const local::Row& row : rows)
        choices.append({row[u"id"].toString(), guidanceText(row, u"name")});
    return choices;
}

} // namespace

// The LEFT JOIN keeps a note whose counsellor is unset or has no person row. In the ordering,
// `created_at IS NULL` is 0 for dated notes and 1 for undated ones, so dated notes come first,
// newest at the top, and undated ones last.
state::Stream<QList<WellbeingNote>> GuidanceRepository::watchNotes(QString studentId) const
{
    return guidanceRows<WellbeingNote>(
        u"SELECT n.id, n.category, n.note, n.follow_up_on, n.created_at, p.full_name AS author FROM wellbeing_note n "
        "LEFT JOIN person p ON p.id = n.counselor_person_id WHERE n.student_id = ? "
        "ORDER BY n.created_at IS NULL, n.created_at DESC"_s,
        {std::move(studentId)}, [](const local::Row& row) {
            // Trimmed before the emptiness test, so a name made only of spaces also falls back to
            // "Counselor".
            const QString author = guidanceText(row, u"author").trimmed();
            return WellbeingNote {row[u"id"].toString(), guidanceText(row, u"category", u"other"_s),
                guidanceText(row, u"note"), author.isEmpty() ? u"Counselor"_s : author,
                dayOf(guidanceText(row, u"created_at"))};
        });
}

QCoro::Task<> GuidanceRepository::addNote(
    QString schoolId, QString studentId, std::optional<QString> counselorPersonId, QString category, QString note) const
{
    // The order must follow the six placeholders in the SQL; follow_up_on and version are literals
    // there. A missing counsellor is bound as NULL, and watchNotes() then shows the note under its
    // fallback author.
    const local::Params params {utils::newUuid(), schoolId, studentId, textOrNull(counselorPersonId), category, note};
    co_await local::powerSyncDb->execute(
        u"INSERT INTO wellbeing_note (id, school_id, student_id, counselor_person_id, category, note, follow_up_on, "
        "version) VALUES (?, ?, ?, ?, ?, ?, NULL, 0)"_s,
        params);
}

// Both joins are inner, so an assignment is left out while its person or its class has no local
// row.
state::Stream<QList<CounselorAssignment>> GuidanceRepository::watchAssignments(QString schoolId) const
{
    return guidanceRows<CounselorAssignment>(
        u"SELECT a.id, p.full_name AS counselor, c.name AS class_name FROM counselor_assignment a "
        "JOIN person p ON p.id = a.person_id JOIN sub_class c ON c.id = a.sub_class_id WHERE a.school_id = ? "
        "ORDER BY p.full_name, c.name"_s,
        {std::move(schoolId)}, [](const local::Row& row) {
            return CounselorAssignment {
                row[u"id"].toString(), guidanceText(row, u"counselor").trimmed(), guidanceText(row, u"class_name")};
        });
}

QCoro::Task<> GuidanceRepository::assign(QString counselorPersonId, QString schoolId, QString subClassId) const
{
    // One transaction, so two quick requests for the same pair cannot both insert.
    co_await local::powerSyncDb->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        // The lambda may capture the ids by reference because they live in this coroutine's frame,
        // which stays suspended until the transaction has finished.
        const std::optional<local::Row> existing
            = co_await tx.getOptional(u"SELECT id FROM counselor_assignment WHERE person_id = ? AND sub_class_id = ?"_s,
                local::Params {counselorPersonId, subClassId});
        // Assigning the same pair again is a no-op: the existing row keeps its id and nothing is
        // written.
        if (existing)
            co_return;
        co_await tx.execute(u"INSERT INTO counselor_assignment (id, school_id, person_id, sub_class_id, version) "
                            "VALUES (?, ?, ?, ?, 0)"_s,
            local::Params {utils::newUuid(), schoolId, counselorPersonId, subClassId});
    });
}

// Takes the id of the assignment row, as given by watchAssignments(), not a person or class id. An
// id that matches no row deletes nothing.
QCoro::Task<> GuidanceRepository::unassign(QString assignmentId) const
{
    const local::Params params {assignmentId};
    co_await local::powerSyncDb->execute(u"DELETE FROM counselor_assignment WHERE id = ?"_s, params);
}

// Starts from the signed-in user's auth id and reaches pupils through the class they are in now,
// so a pupil without a current class matches no assignment. Each matching assignment yields a row,
// so a pair stored twice would list its pupils twice; assign() skips a pair that already exists.
state::Stream<QList<CaseStudent>> GuidanceRepository::watchCaseload(QString userId) const
{
    return guidanceRows<CaseStudent>(
        u"SELECT s.id, s.first_name, s.last_name, c.name AS class_name FROM student s "
        "JOIN counselor_assignment a ON a.sub_class_id = s.current_sub_class_id "
        "JOIN person p ON p.id = a.person_id AND p.auth_user_id = ? "
        "LEFT JOIN sub_class c ON c.id = s.current_sub_class_id ORDER BY c.name, s.last_name, s.first_name"_s,
        {std::move(userId)}, [](const local::Row& row) {
            // Trimming removes the joining space when one part is missing: "Ada" with a NULL last
            // name gives "Ada".
            const QString name
                = (guidanceText(row, u"first_name") + u" "_s + guidanceText(row, u"last_name")).trimmed();
            return CaseStudent {row[u"id"].toString(), name, guidanceText(row, u"class_name")};
        });
}

// DISTINCT matters because the join yields one row per role: a person with two active counsellor
// roles at the school would otherwise be offered twice. Inactive roles are left out.
QCoro::Task<QList<GuidanceChoice>> GuidanceRepository::counselors(QString schoolId) const
{
    const local::Params params {schoolId};
    const local::ResultSet rows = co_await local::powerSyncDb->getAll(
        u"SELECT DISTINCT p.id AS id, p.full_name AS name FROM person p JOIN role_assignment ra ON ra.person_id = p.id "
        "WHERE ra.school_id = ? AND ra.role = 'guidance_counselor' AND ra.is_active = 1 ORDER BY p.full_name"_s,
        params);
    co_return choicesOf(rows);
}

QCoro::Task<QList<GuidanceChoice>> GuidanceRepository::subClasses(QString schoolId) const
{
    const local::Params params {schoolId};
    const local::ResultSet rows = co_await local::powerSyncDb->getAll(
        u"SELECT id, name FROM sub_class WHERE school_id = ? ORDER BY name"_s, params);
    co_return choicesOf(rows);
}

// Returns the lookup's own task without awaiting it here, so its result and any exception reach
// the caller directly.
QCoro::Task<std::optional<QString>> GuidanceRepository::personIdForAuth(QString userId) const
{
    return auth::personIdOf(std::move(userId));
}

} // namespace quillora::guidance
