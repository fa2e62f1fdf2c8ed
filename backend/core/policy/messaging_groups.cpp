/*
 * Creates the school, staff and class conversations that a school's records call for, and keeps
 * the school group's title in step with the school's name. Saved school and class rows are turned
 * into school ids, which can then be passed to keepDefaultGroups; a wider pass finds schools
 * lacking groups and does the same for them.
 */
#include "policy/messaging_rules.h"

#include "catalog/catalog.h"

namespace quillora::backend::messaging_rules {

// Can be repeated freely: each insert is guarded by NOT EXISTS, and the title update touches just
// rows whose title differs. An unknown school id selects no row and so creates nothing.
void keepDefaultGroups(Connection& connection, const std::string& schoolId)
{
    const std::vector<SqlValue> school {SqlValue(schoolId)};
    connection
        .prepare("INSERT INTO conversation (school_id, kind, title, post_policy, is_system, version) "
                 "SELECT s.id, 'school', s.name, 'all', 1, 0 FROM school s WHERE s.id = ?1 AND NOT EXISTS "
                 "(SELECT 1 FROM conversation c WHERE c.school_id = s.id AND c.kind = 'school' AND c.is_system = 1)")
        .bindAll(school)
        .run();
    connection
        .prepare("INSERT INTO conversation (school_id, kind, title, post_policy, is_system, version) "
                 "SELECT s.id, 'staff', 'Staff', 'all', 1, 0 FROM school s WHERE s.id = ?1 AND NOT EXISTS "
                 "(SELECT 1 FROM conversation c WHERE c.school_id = s.id AND c.kind = 'staff' AND c.is_system = 1)")
        .bindAll(school)
        .run();
    // One group per class, titled with the class name at creation; a later rename of the class
    // isn't carried over here.
    connection
        .prepare("INSERT INTO conversation (school_id, kind, title, sub_class_id, post_policy, is_system, version) "
                 "SELECT sc.school_id, 'class', sc.name, sc.id, 'all', 1, 0 FROM sub_class sc "
                 "WHERE sc.school_id = ?1 AND NOT EXISTS (SELECT 1 FROM conversation c "
                 "WHERE c.sub_class_id = sc.id AND c.kind = 'class' AND c.is_system = 1)")
        .bindAll(school)
        .run();
    // The school group bears the school's name.
    connection
        .prepare("UPDATE conversation SET title = (SELECT s.name FROM school s WHERE s.id = ?1) "
                 "WHERE school_id = ?1 AND kind = 'school' AND is_system = 1 AND COALESCE(title, '') != "
                 "COALESCE((SELECT s.name FROM school s WHERE s.id = ?1), '')")
        .bindAll(school)
        .run();
}

void keepEveryDefaultGroup(Connection& connection)
{
    std::vector<std::string> schools;
    Statement statement = connection.prepare(
        "SELECT s.id FROM school s WHERE NOT EXISTS (SELECT 1 FROM conversation c WHERE c.school_id = s.id "
        "AND c.kind = 'staff' AND c.is_system = 1) OR EXISTS (SELECT 1 FROM sub_class sc WHERE sc.school_id = s.id "
        "AND NOT EXISTS (SELECT 1 FROM conversation c WHERE c.sub_class_id = sc.id AND c.kind = 'class'))");
    while (statement.step())
        schools.push_back(statement.text(0));
    // The ids are collected first, so the search has finished reading before the inserts change
    // the table it looks at.
    for (const auto& school : schools)
        keepDefaultGroups(connection, school);
}

// Call it while the rows exist; one that is gone adds nothing. Two classes of one school give its
// id twice, which costs a repeated pass but creates no second group.
std::vector<std::string> schoolsWithGroupsToKeep(
    Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids)
{
    if ((table.name != "school" && table.name != "sub_class") || rowids.empty())
        return {};
    const std::string column = table.name == "school" ? "id" : "school_id";
    std::vector<std::string> schools;
    for (const auto rowid : rowids) {
        const auto school = connection.scalar(
            "SELECT " + quoted(column) + " FROM " + quoted(table.name) + " WHERE rowid = ?1", {SqlValue(rowid)});
        if (school && std::holds_alternative<std::string>(*school))
            schools.push_back(std::get<std::string>(*school));
    }
    return schools;
}

} // namespace quillora::backend::messaging_rules
