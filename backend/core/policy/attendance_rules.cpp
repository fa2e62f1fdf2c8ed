/*
 * Gives a register its access terms, each tied to the row's own school or pupil column.
 */
#include "policy/attendance_rules.h"

namespace quillora::backend {

std::optional<std::vector<AccessTerm>> attendanceRules(const std::string& table)
{
    // An empty optional says the table is not handled here, which differs from a list holding no
    // terms.
    if (table != "attendance_record")
        return std::nullopt;
    return registerTerms({"discipline_master"});
}

std::vector<AccessTerm> registerTerms(std::vector<std::string> writerRoles)
{
    using Kind = AccessTerm::Kind;
    AccessTerm staff;
    staff.kind = Kind::staffSchool;
    staff.column = "school_id";
    staff.access = readAccess;
    AccessTerm marker;
    marker.kind = Kind::roleSchool;
    marker.column = "school_id";
    marker.access = writeAccess;
    // The roles are the one part that varies between registers.
    marker.roles = std::move(writerRoles);
    AccessTerm family;
    family.kind = Kind::linkedStudent;
    family.column = "student_id";
    family.access = readAccess;
    return std::vector {staff, marker, family};
}

} // namespace quillora::backend
