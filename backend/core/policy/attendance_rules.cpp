#include "policy/attendance_rules.h"

namespace quillora::backend {

std::optional<std::vector<AccessTerm>> attendanceRules(const std::string& table)
{
    if (table != "attendance_record")
        return std::nullopt;
    using Kind = AccessTerm::Kind;
    AccessTerm staff;
    staff.kind = Kind::staffSchool;
    staff.column = "school_id";
    staff.access = readAccess;
    AccessTerm marker;
    marker.kind = Kind::roleSchool;
    marker.column = "school_id";
    marker.access = writeAccess;
    marker.roles = {"discipline_master"};
    AccessTerm family;
    family.kind = Kind::linkedStudent;
    family.column = "student_id";
    family.access = readAccess;
    return std::vector {staff, marker, family};
}

} // namespace quillora::backend
