/*
 * Lists who may read and write the rows of staff_employment and person, as access terms, and
 * answers nothing for other tables. Small builders make one AccessTerm each: term sets the common
 * fields, roles ties role names to school_id, and namedBy wraps a finished term so that it applies
 * through a linking table.
 */
#include "policy/staff_record_rules.h"

#include <memory>

namespace quillora::backend {

namespace {

using Kind = AccessTerm::Kind;

AccessTerm term(Kind kind, const std::string& column, unsigned access)
{
    AccessTerm made;
    made.kind = kind;
    made.column = column;
    made.access = access;
    return made;
}

AccessTerm roles(std::vector<std::string> names, unsigned access)
{
    AccessTerm made = term(Kind::roleSchool, "school_id", access);
    made.roles = std::move(names);
    return made;
}

AccessTerm keepers(unsigned access)
{
    return roles({"principal", "proprietor", "vice_principal", "accountant", "school_it"}, access);
}

// The keepers' list without vice_principal, held apart because a term carries one set of accesses
// for all its roles.
AccessTerm removers()
{
    return roles({"principal", "proprietor", "accountant", "school_it"}, deleteAccess);
}

// A person reached through a row of `table` whose `column` names them and that `inner` reaches.
AccessTerm namedBy(const std::string& table, const std::string& column, const AccessTerm& inner, unsigned access)
{
    AccessTerm made = term(Kind::referencedBy, {}, access);
    made.table = table;
    made.targetColumn = column;
    // The inner term is copied to the heap, so callers may pass a temporary such as
    // keepers(updateAccess).
    made.inner = std::make_shared<AccessTerm>(inner);
    return made;
}

} // namespace

std::optional<std::vector<AccessTerm>> staffRecordRules(const std::string& table)
{
    if (table == "staff_employment")
        return std::vector {term(Kind::paySchool, "school_id", readAccess),
            term(Kind::staffWithoutPay, "school_id", readAccess), keepers(insertAccess | updateAccess), removers()};
    if (table == "person") {
        const AccessTerm staff = term(Kind::staffSchool, "school_id", readAccess);
        // None of these terms carries deleteAccess, and the guardian_link term carries readAccess
        // alone.
        return std::vector {
            term(Kind::ownUser, "auth_user_id", readAccess | insertAccess | updateAccess),
            namedBy("role_assignment", "person_id", staff, readAccess),
            namedBy("role_assignment", "person_id", keepers(updateAccess), updateAccess),
            namedBy("guardian_link", "guardian_person_id", staff, readAccess),
            term(Kind::staffSomewhere, {}, insertAccess),
        };
    }
    return std::nullopt;
}

} // namespace quillora::backend
