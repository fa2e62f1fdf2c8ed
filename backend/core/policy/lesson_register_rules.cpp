/*
 * Guards the rows of the class attendance register in two layers. The access terms are built from
 * a list of marker roles, and a check on stored rows then asks for a marker role in the row's
 * school and for a personal link to its class or lesson. That check finds rows by rowid, so they
 * must exist in the table when it runs.
 */
#include "policy/lesson_register_rules.h"

#include "db/database.h"
#include "policy/attendance_rules.h"

#include <set>

namespace quillora::backend {
namespace {

const std::string kTable = "class_attendance_record";
// Both the access terms and the row check use this list, so a role added here passes both, but its
// holder must still lead the class or teach the lesson.
const std::vector<std::string> kMarkers {"teacher", "class_master", "hod", "vice_principal", "principal"};

bool holdsMarkerRole(const AccessContext& context, const std::string& school)
{
    const auto held = context.schoolRoles.find(school);
    if (held == context.schoolRoles.end())
        return false;
    for (const std::string& role : kMarkers) {
        if (held->second.contains(role))
            return true;
    }
    return false;
}

// Whether one of the caller's persons leads the row's class or teaches its lesson, all of the row's school.
bool leadsOrTeaches(Connection& connection, std::int64_t rowid, const AccessContext& context)
{
    // A null subject on both sides counts as a match, which plain equality would miss. The left
    // joins keep the row when its class or offering is not found, so the class master still counts
    // where no offering exists. Several matching offerings give several result rows, hence the
    // loop below.
    Statement statement
        = connection.prepare("SELECT c.class_master_person_id, o.teacher_person_id FROM class_attendance_record r "
                             "LEFT JOIN sub_class c ON c.id = r.sub_class_id AND c.school_id = r.school_id "
                             "LEFT JOIN subject_offering o ON o.sub_class_id = r.sub_class_id AND o.subject_id IS NOT "
                             "DISTINCT FROM r.subject_id "
                             "AND o.school_id = r.school_id WHERE r.rowid = ?1");
    statement.bindAll({SqlValue(rowid)});
    while (statement.step()) {
        for (const int column : {0, 1}) {
            if (!statement.isNull(column) && context.personIds.contains(statement.text(column)))
                return true;
        }
    }
    return false;
}

} // namespace

std::optional<std::vector<AccessTerm>> lessonRegisterRules(const std::string& table)
{
    if (table != kTable)
        return std::nullopt;
    return registerTerms(kMarkers);
}

std::optional<std::string> refusedLessonRegisterWrite(Connection& connection, const std::string& table,
    const std::vector<std::int64_t>& rowids, const AccessContext& context)
{
    if (context.platformWriter() || table != kTable)
        return std::nullopt;
    const std::string denied = "permission denied for table " + table;
    // One refused row refuses the whole batch.
    for (const std::int64_t rowid : rowids) {
        const auto school
            = connection.scalar("SELECT school_id FROM " + kTable + " WHERE rowid = ?1", {SqlValue(rowid)});
        const auto* name = school ? std::get_if<std::string>(&*school) : nullptr;
        // A rowid that finds no row, or a row without a school, is denied and not skipped. The
        // role test comes before the join query, as it needs only the context.
        if (!name || !holdsMarkerRole(context, *name) || !leadsOrTeaches(connection, rowid, context))
            return denied;
    }
    return std::nullopt;
}

} // namespace quillora::backend
