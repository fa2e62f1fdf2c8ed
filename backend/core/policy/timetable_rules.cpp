/*
 * Gives the access terms of timetable_slot and teacher_availability, all of them tied to the row's
 * school_id through schoolTerm, and nothing for other tables.
 */
#include "policy/timetable_rules.h"

namespace quillora::backend {

namespace {

AccessTerm schoolTerm(AccessTerm::Kind kind, unsigned access)
{
    AccessTerm term;
    term.kind = kind;
    term.column = "school_id";
    term.access = access;
    return term;
}

} // namespace

std::optional<std::vector<AccessTerm>> timetableRules(const std::string& table)
{
    using Kind = AccessTerm::Kind;
    if (table == "timetable_slot") {
        return std::vector {schoolTerm(Kind::staffSchool, readAccess), schoolTerm(Kind::managerSchool, writeAccess),
            schoolTerm(Kind::memberSchool, readAccess)};
    }
    // Unlike timetable_slot there is no memberSchool term, so membership alone grants nothing on
    // these rows.
    if (table == "teacher_availability")
        return std::vector {schoolTerm(Kind::staffSchool, readAccess), schoolTerm(Kind::managerSchool, writeAccess)};
    return std::nullopt;
}

} // namespace quillora::backend
