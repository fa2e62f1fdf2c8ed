// The rule that keeps every school to its own rows: what a written row may reference.
#include "catalog/catalog.h"
#include "db/database.h"
#include "policy/policy.h"

#include <algorithm>

namespace quillora::backend {

namespace {

// Rows nobody reads back but the platform: a diagnostic report names whatever the reporting device held.
bool exemptTable(const std::string& table)
{
    return table == "client_error_log";
}

// Columns that name an audience rather than an owner: an organisation's offer to another school.
bool audienceColumn(const std::string& column)
{
    return column.rfind("target_", 0) == 0;
}

std::optional<std::string> textOf(const std::optional<SqlValue>& value)
{
    if (!value || std::holds_alternative<std::monostate>(*value))
        return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&*value))
        return *text;
    if (const auto* integer = std::get_if<std::int64_t>(&*value))
        return std::to_string(*integer);
    return std::nullopt;
}

bool has(Connection& connection, const std::string& sql, const std::vector<SqlValue>& values)
{
    return connection.scalar(sql, values).has_value();
}

// The memberships that tie a person to a school: a role, an employment, a guardian's link.
const char* const membershipsOf = "SELECT school_id FROM role_assignment WHERE person_id = ?1 AND is_active = 1 "
                                  "UNION ALL SELECT school_id FROM staff_employment WHERE person_id = ?1 "
                                  "UNION ALL SELECT school_id FROM guardian_link WHERE guardian_person_id = ?1";
// The memberships that let a school give a person a role or an employment: a guardian's link is none, or linking
// a parent would let the school make the parent's account one of its staff (and so answer for it).
const char* const staffMembershipsOf = "SELECT school_id FROM role_assignment WHERE person_id = ?1 AND is_active = 1 "
                                       "AND role <> 'parent' "
                                       "UNION ALL SELECT school_id FROM staff_employment WHERE person_id = ?1";

bool staffTable(const std::string& table)
{
    return table == "role_assignment" || table == "staff_employment";
}

} // namespace

bool Policy::personMayBeNamed(Connection& connection, const std::string& table, const std::string& personId,
    const std::optional<std::string>& school, const AccessContext& context) const
{
    // The person's own account consents for itself.
    if (context.personIds.count(personId))
        return true;
    const auto account = connection.scalar("SELECT auth_user_id FROM person WHERE id = ?1", {personId});
    if (!account)
        return false;
    const char* const memberships = staffTable(table) && textOf(account) ? staffMembershipsOf : membershipsOf;
    if (school
        && has(connection, "SELECT 1 FROM (" + std::string(memberships) + ") AS m WHERE school_id = ?2",
            {personId, *school}))
        return true;
    // Anybody else is another's to link: a person with an account of their own, a platform role, or any tie to
    // another school (inactive roles included). A new record that nobody holds yet is free to take.
    if (textOf(account))
        return false;
    if (has(connection, "SELECT 1 FROM platform_user WHERE person_id = ?1", {personId}))
        return false;
    return !has(connection,
        "SELECT 1 FROM role_assignment WHERE person_id = ?1 AND school_id IS DISTINCT FROM ?2 "
        "UNION ALL SELECT 1 FROM staff_employment WHERE person_id = ?1 AND school_id IS DISTINCT FROM ?2 "
        "UNION ALL SELECT 1 FROM guardian_link WHERE guardian_person_id = ?1 AND school_id IS DISTINCT FROM ?2",
        {personId, school ? SqlValue(*school) : SqlValue()});
}

std::optional<std::string> Policy::refusedReference(Connection& connection, const TableDef& table, const RowValues& row,
    const std::vector<std::string>& columns, const AccessContext& context) const
{
    if (context.platformWriter() || exemptTable(table.name))
        return std::nullopt;
    const auto valueOf = [&row](const std::string& column) -> std::optional<std::string> {
        const auto found = row.find(column);
        return found == row.end() ? std::nullopt : found->second;
    };
    const auto written = [&columns](const std::string& column) {
        return std::find(columns.begin(), columns.end(), column) != columns.end();
    };
    // Moving a row to another school checks everything it names.
    const bool all = written("school_id") || written("id");

    std::optional<std::string> school;
    if (table.name == "school")
        school = valueOf("id");
    else if (table.column("school_id"))
        school = valueOf("school_id");
    if (school && table.name != "school" && (all || written("school_id")) && !context.memberSchools.count(*school))
        return std::string("school_id");

    std::vector<const ForeignKey*> persons;
    for (const auto& key : table.foreignKeys) {
        if (key.column == "school_id" || audienceColumn(key.column) || !(all || written(key.column)))
            continue;
        const auto value = valueOf(key.column);
        if (!value)
            continue;
        if (key.target == "person") {
            persons.push_back(&key);
            continue;
        }
        const TableDef* target = m_catalog.table(key.target);
        if (!target)
            continue;
        if (key.target == "school") {
            if (school && *school != *value)
                return key.column;
            school = value;
            continue;
        }
        if (!target->column("school_id"))
            continue; // rows no school owns (an organisation)
        const auto owner
            = connection.scalar("SELECT school_id FROM " + quoted(target->name) + " WHERE id = ?1", {SqlValue(*value)});
        if (!owner)
            return key.column; // a reference to nothing could later name another school's row
        const auto ownerSchool = textOf(owner);
        if (!ownerSchool)
            continue; // shared rows, such as the platform's library categories
        if (school && *school != *ownerSchool)
            return key.column;
        if (!school && !context.memberSchools.count(*ownerSchool))
            return key.column;
        school = ownerSchool;
    }
    for (const ForeignKey* key : persons) {
        if (!personMayBeNamed(connection, table.name, *valueOf(key->column), school, context))
            return key->column;
    }
    return std::nullopt;
}

} // namespace quillora::backend
