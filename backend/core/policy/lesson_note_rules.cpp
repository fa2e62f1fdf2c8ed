/*
 * Decides whether a caller may insert a lesson note, from the values about to be written and not
 * from a stored row. The new note's school, class, subject and author are taken out of those
 * values, then the caller's roles in that school choose how much must be proved. Some roles are
 * enough by themselves; the others are checked against the teaching, class and department tables
 * for each of the caller's persons.
 */
#include "policy/lesson_note_rules.h"

#include "catalog/catalog.h"

#include <algorithm>
#include <map>

namespace quillora::backend {

namespace {

// Only roles held in this very school count. A school the caller has no entry for, an empty name
// included, gives false.
bool lessonNoteRoleHeld(
    const AccessContext& context, const std::string& school, std::initializer_list<const char*> roles)
{
    const auto held = context.schoolRoles.find(school);
    return held != context.schoolRoles.end()
        && std::any_of(roles.begin(), roles.end(), [&](const char* role) { return held->second.count(role) > 0; });
}

// Whether one of the caller's persons teaches the subject in the class, leads the class or heads the subject's
// department (`withLeading` false: teaches the subject only, in any class).
bool teachesLessonOf(Connection& connection, const AccessContext& context, const std::string& school,
    const std::string& classId, const std::string& subjectId, bool withLeading)
{
    // ?5 is `withLeading` as 1 or 0. With 0, the last two parts return nothing and the first drops
    // its offering test, so a `teacher_subject` row of the school is enough. With 1, the class
    // must have an offering of the subject that names this person or nobody; leading the class or
    // heading the department also counts.
    const std::string teaching
        = "SELECT 1 FROM teacher_subject ts WHERE ts.person_id = ?1 AND ts.school_id = ?2 AND ts.subject_id = ?3 "
          "AND (?5 = 0 OR EXISTS "
          "(SELECT 1 FROM subject_offering o WHERE o.school_id = ?2 AND o.sub_class_id = ?4 AND o.subject_id = ?3 "
          "AND (o.teacher_person_id IS NULL OR o.teacher_person_id = ?1))) "
          "UNION ALL SELECT 1 FROM sub_class c WHERE ?5 = 1 AND c.id = ?4 AND c.school_id = ?2 "
          "AND c.class_master_person_id = ?1 "
          "UNION ALL SELECT 1 FROM subject s JOIN department d ON d.id = s.department_id WHERE ?5 = 1 "
          "AND s.id = ?3 AND s.school_id = ?2 AND d.hod_person_id = ?1";
    for (const std::string& person : context.personIds) {
        if (connection
                .scalar(teaching,
                    {SqlValue(person), SqlValue(school), SqlValue(subjectId), SqlValue(classId),
                        SqlValue(std::int64_t(withLeading ? 1 : 0))})
                .has_value())
            return true;
    }
    return false;
}

} // namespace

std::optional<Policy::Refusal> refusedLessonNoteWrite(Connection& connection, const std::string& table,
    const std::vector<std::pair<const ColumnDef*, SqlValue>>& values, const AccessContext& context, bool inserting)
{
    if (table != "lesson_note" || !inserting || context.platformWriter())
        return std::nullopt;
    std::map<std::string, std::optional<std::string>> written;
    for (const auto& [column, value] : values)
        written[column->name] = sqlText(value);
    // A column that was not written reads the same as one written without a text: nothing.
    const auto valueOf = [&](const char* column) {
        const auto found = written.find(column);
        return found == written.end() ? std::nullopt : found->second;
    };
    const std::string school = valueOf("school_id").value_or("");
    const std::string classId = valueOf("sub_class_id").value_or("");
    const std::string subjectId = valueOf("subject_id").value_or("");
    const std::optional<std::string> author = valueOf("author_person_id");
    // A note may leave its author out, but a named author must be one of the caller's persons,
    // whatever roles the caller holds.
    bool allowed = !author || context.personIds.count(*author) > 0;
    // These two roles need no link to the class or subject, so the queries are skipped for them.
    if (allowed && !lessonNoteRoleHeld(context, school, {"school_it", "vice_principal"})) {
        const bool teaching = lessonNoteRoleHeld(context, school, {"teacher", "class_master", "hod"})
            && teachesLessonOf(connection, context, school, classId, subjectId, true);
        // A principal is asked only about the subject, so the class on the note does not matter
        // here. Someone who is both teacher and principal gets this second chance when the
        // stricter test fails.
        allowed = teaching
            || (lessonNoteRoleHeld(context, school, {"principal"})
                && teachesLessonOf(connection, context, school, classId, subjectId, false));
    }
    if (allowed)
        return std::nullopt;
    return Policy::Refusal {"42501", "permission denied for table " + table, {}};
}

} // namespace quillora::backend
