#include "policy/policy.h"

#include "catalog/catalog.h"
#include "db/database.h"
#include "policy/access_rules.h"
#include "rest/sql_params.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quillora::backend {

namespace {

std::string jsonArray(const std::set<std::string>& values)
{
    QJsonArray array;
    for (const auto& value : values)
        array.append(QString::fromStdString(value));
    return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

std::string jsonArray(const std::vector<std::string>& values)
{
    return jsonArray(std::set<std::string>(values.begin(), values.end()));
}

std::set<std::string> textColumn(Connection& connection, const std::string& sql, const std::vector<SqlValue>& values)
{
    std::set<std::string> out;
    Statement statement = connection.prepare(sql);
    statement.bindAll(values);
    while (statement.step()) {
        if (!statement.isNull(0))
            out.insert(statement.text(0));
    }
    return out;
}

const char* const myPersons = "SELECT id FROM person WHERE auth_user_id = ?1";

} // namespace

Policy::Policy(const Catalog& catalog)
{
    for (const auto& table : catalog.tables())
        m_terms.emplace(table.name, accessRulesFor(table));
}

const std::vector<std::string>& Policy::staffRoles()
{
    static const std::vector<std::string> roles = {"principal", "proprietor", "vice_principal", "discipline_master",
        "guidance_counselor", "hod", "class_master", "accountant", "secretary", "school_it", "teacher"};
    return roles;
}

const std::vector<AccessTerm>& Policy::termsOf(const std::string& table) const
{
    static const std::vector<AccessTerm> none;
    const auto found = m_terms.find(table);
    return found == m_terms.end() ? none : found->second;
}

AccessContext Policy::context(Connection& connection, const Caller& caller) const
{
    AccessContext context;
    context.uid = caller.uid;
    if (!caller.signedIn())
        return context;
    const std::vector<SqlValue> uid {caller.uid};
    context.personIds = textColumn(connection, myPersons, uid);
    const auto role = connection.scalar(std::string("SELECT role FROM platform_user WHERE person_id IN (") + myPersons
            + ") ORDER BY CASE role WHEN 'super_admin' THEN 0 WHEN 'platform_admin' THEN 1 ELSE 2 END LIMIT 1",
        uid);
    if (role && std::holds_alternative<std::string>(*role))
        context.platformRole = std::get<std::string>(*role);
    context.staffSchools = textColumn(connection,
        std::string("SELECT school_id FROM role_assignment WHERE person_id IN (") + myPersons
            + ") AND is_active = 1 AND role IN (SELECT value FROM json_each(?2))",
        {caller.uid, jsonArray(staffRoles())});
    context.studentIds = textColumn(connection,
        std::string("SELECT student_id FROM guardian_link WHERE guardian_person_id IN (") + myPersons
            + ") UNION SELECT id FROM student WHERE auth_user_id = ?1",
        uid);
    context.memberSchools = textColumn(connection,
        std::string("SELECT school_id FROM role_assignment WHERE is_active = 1 AND person_id IN (") + myPersons
            + ") UNION SELECT school_id FROM guardian_link WHERE guardian_person_id IN (" + myPersons
            + ") UNION SELECT school_id FROM student WHERE auth_user_id = ?1",
        uid);
    return context;
}

std::string Policy::predicate(const TableDef& table, const std::string& alias, unsigned access,
    const AccessContext& context, SqlParams& params) const
{
    if (access == readAccess ? context.platformReader() : context.platformWriter()) {
        if (table.name != "platform_user" || access == readAccess || context.platformRole == "super_admin")
            return "1";
    }
    std::string sql;
    for (const auto& candidate : termsOf(table.name)) {
        if (!(candidate.access & access))
            continue;
        const std::string part = term(candidate, alias, context, params);
        if (part == "0")
            continue;
        if (part == "1")
            return "1";
        sql += (sql.empty() ? "" : " OR ") + part;
    }
    return sql.empty() ? "0" : "(" + sql + ")";
}

std::string Policy::term(
    const AccessTerm& t, const std::string& alias, const AccessContext& context, SqlParams& params) const
{
    const std::string column = alias + "." + quoted(t.column);
    const auto inList = [&](const char* name, const std::set<std::string>& values) {
        return values.empty()
            ? std::string("0")
            : column + " IN (SELECT value FROM json_each(" + params.shared(name, jsonArray(values)) + "))";
    };
    std::string sql;
    switch (t.kind) {
    case AccessTerm::Kind::staffSchool:
        sql = inList("staff", context.staffSchools);
        break;
    case AccessTerm::Kind::memberSchool:
        sql = inList("member", context.memberSchools);
        break;
    case AccessTerm::Kind::linkedStudent:
        sql = inList("students", context.studentIds);
        break;
    case AccessTerm::Kind::ownPerson:
        sql = inList("persons", context.personIds);
        break;
    case AccessTerm::Kind::ownUser:
        sql = context.uid.empty() ? "0" : column + " = " + params.shared("uid", context.uid);
        break;
    case AccessTerm::Kind::staffSomewhere:
        sql = context.staffSchools.empty() ? "0" : "1";
        break;
    case AccessTerm::Kind::signedIn:
        sql = context.uid.empty() ? "0" : "1";
        break;
    case AccessTerm::Kind::anyone:
        sql = "1";
        break;
    case AccessTerm::Kind::via:
    case AccessTerm::Kind::referencedBy: {
        const std::string inner = params.nextAlias();
        const std::string reached = term(*t.inner, inner, context, params);
        if (reached == "0") {
            sql = "0";
            break;
        }
        sql = t.kind == AccessTerm::Kind::via ? column + " IN (SELECT " + inner + ".\"id\" FROM " + quoted(t.table)
                + " AS " + inner + " WHERE " + reached + ")"
                                              : alias + ".\"id\" IN (SELECT " + inner + "." + quoted(t.targetColumn)
                + " FROM " + quoted(t.table) + " AS " + inner + " WHERE " + reached + ")";
        break;
    }
    }
    if (sql == "0" || t.whenColumn.empty())
        return sql;
    const std::string condition = alias + "." + quoted(t.whenColumn)
        + (t.whenValue ? " = " + params.add(*t.whenValue) : std::string(" IS NULL"));
    return sql == "1" ? condition : "(" + sql + " AND " + condition + ")";
}

bool Policy::storageAllowed(Connection& connection, const AccessContext& context, const std::string& bucket,
    const std::string& path, unsigned access) const
{
    if (access == readAccess ? context.platformReader() : context.platformWriter())
        return true;
    if (context.uid.empty())
        return false;
    const std::string folder = path.substr(0, path.find('/'));
    if (bucket == "avatars")
        return access == readAccess || folder == context.uid;
    if (context.staffSchools.count(folder))
        return true;
    if (context.memberSchools.count(folder))
        return access == readAccess;
    // A folder named after another school is that school's; any other folder belongs to no school.
    return !connection.scalar("SELECT 1 FROM school WHERE id = ?1", {folder});
}

} // namespace quillora::backend
