/*
 * Reads who a caller is from the database and turns the result into SQL conditions for rows and
 * yes-or-no answers for columns and stored files. context() comes first: it fills an AccessContext
 * with the caller's schools, persons, pupils, classes and roles, and the per-caller checks work
 * from that. predicate() takes the terms prepared for a table in the constructor, has term()
 * translate them and joins the usable ones with OR. Values go into SqlParams while the text is
 * built, so a returned condition has to run with the values of that same object. Row access,
 * column writes and storage are separate questions, and a yes to one does not answer another.
 */
#include "policy/policy.h"

#include "catalog/catalog.h"
#include "db/database.h"
#include "policy/access_rules.h"
#include "policy/library_rules.h"
#include "policy/messaging_rules.h"
#include "policy/report_card_rules.h"
#include "quillora_domain/staff/staff_roles.h"
#include "rest/sql_params.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace quillora::backend {

namespace {

// " = ?" for one value, " IN (?, ?)" for more: small sets of ids, kept out of temporary tables.
std::string membership(const std::set<std::string>& values, SqlParams& params)
{
    // An empty set would come out as " IN ()", so the callers here test for emptiness before they
    // ask for a fragment. One id gives " = " and its placeholder; three ids give " IN (" with
    // three placeholders separated by commas.
    if (values.size() == 1)
        return " = " + params.add(*values.begin());
    std::string list;
    for (const auto& value : values)
        list += (list.empty() ? "" : ", ") + params.add(value);
    return " IN (" + list + ")";
}

// Runs `select` (which ends with the column to match) over the caller's person ids, row by row.
template <typename Row>
void forPersons(Connection& connection, const std::string& select, const std::set<std::string>& persons, Row&& row)
{
    // The ids are the only values bound, so `select` must not bring placeholders of its own. It
    // must also end exactly at the column to match, since the fragment is appended directly; any
    // join or extra condition has to stand before that column.
    SqlParams params;
    const std::string sql = select + membership(persons, params);
    Statement statement = connection.prepare(sql);
    statement.bindAll(params.values());
    while (statement.step())
        row(statement);
}

// The classes whose class group the caller belongs to: where their own pupil records sit, and those they teach or
// are class master of.
void addClassMemberships(Connection& connection, AccessContext& context)
{
    // An empty class id may land in the set here; context() erases empty strings from it
    // afterwards.
    const auto add = [&context](const Statement& row) { context.classIds.insert(row.text(0)); };
    // Uses the caller's own pupil records and not studentIds, which also holds linked children: a
    // parent does not become a member of a child's class.
    if (!context.ownStudentIds.empty())
        forPersons(connection, "SELECT current_sub_class_id FROM student WHERE id", context.ownStudentIds, add);
    // A caller with pupil records but no person row stops here, as teaching and class mastership
    // are both recorded against persons.
    if (context.personIds.empty())
        return;
    forPersons(connection, "SELECT sub_class_id FROM subject_offering WHERE teacher_person_id", context.personIds, add);
    forPersons(connection, "SELECT id FROM sub_class WHERE class_master_person_id", context.personIds, add);
}

// Converts a role set to the list type that the domain::staff functions take. The codes come out
// in the set's sorted order, without duplicates.
QStringList codesOf(const std::set<std::string>& roles)
{
    QStringList codes;
    for (const auto& role : roles)
        codes << QString::fromStdString(role);
    return codes;
}

} // namespace

// Works out the terms of each catalog table once, so later requests only look them up. The catalog
// is kept by reference and has to outlive this object.
Policy::Policy(const Catalog& catalog)
    : m_catalog(catalog)
{
    for (const auto& table : catalog.tables())
        m_terms.emplace(table.name, accessRulesFor(table));
}

// Decides which roles count as staff in context(). An active role that is not listed still makes
// its holder a member of the school, but gives no staff access and is not recorded in schoolRoles.
const std::vector<std::string>& Policy::staffRoles()
{
    static const std::vector<std::string> roles = {"principal", "proprietor", "vice_principal", "discipline_master",
        "guidance_counselor", "hod", "class_master", "accountant", "secretary", "school_it", "teacher"};
    return roles;
}

const std::vector<std::string>& Policy::leaderRoles()
{
    // Both roles also stand in the manager, office and staff lists, so a school the caller leads
    // appears in those sets too. Terms written for managers or office staff rely on this to
    // include the leaders.
    static const std::vector<std::string> roles = {"principal", "proprietor"};
    return roles;
}

const std::vector<std::string>& Policy::managerRoles()
{
    // Each of these is an office role and a staff role as well; a role added here but not to those
    // lists would break that nesting.
    static const std::vector<std::string> roles = {"principal", "proprietor", "vice_principal", "school_it"};
    return roles;
}

const std::vector<std::string>& Policy::officeRoles()
{
    // Adds secretary, accountant and discipline_master to the manager roles. These three see the
    // pupil register without gaining the rights given through managerSchools.
    static const std::vector<std::string> roles
        = {"principal", "vice_principal", "proprietor", "secretary", "accountant", "school_it", "discipline_master"};
    return roles;
}

const std::vector<AccessTerm>& Policy::termsOf(const std::string& table) const
{
    // A static empty list, so that the returned reference stays valid. A table without terms makes
    // predicate() answer false for callers who are not let through as platform operators.
    static const std::vector<AccessTerm> none;
    const auto found = m_terms.find(table);
    return found == m_terms.end() ? none : found->second;
}

// Collects what the caller may act for, in dependent steps: pupils and persons by user id, then
// roles, guardian links and platform role by person id, then classes and pay, and last the removal
// of empty ids. A user may have several pupil or person rows, and the rights of all of them are
// merged.
AccessContext Policy::context(Connection& connection, const Caller& caller) const
{
    // An anonymous caller gets this context back with its sets empty, which makes the set-based
    // terms false and leaves those of kind `anyone`.
    AccessContext context;
    context.uid = caller.uid;
    if (!caller.signedIn())
        return context;
    {
        Statement pupils = connection.prepare("SELECT id, school_id FROM student WHERE auth_user_id = ?1");
        pupils.bind(1, caller.uid);
        while (pupils.step()) {
            context.studentIds.insert(pupils.text(0));
            // Own records go into both sets: studentIds mixes them with linked children further
            // down, while ownStudentIds keeps them apart for rules meant for the pupil alone.
            context.ownStudentIds.insert(pupils.text(0));
            context.memberSchools.insert(pupils.text(1));
        }
        Statement persons = connection.prepare("SELECT id FROM person WHERE auth_user_id = ?1");
        persons.bind(1, caller.uid);
        while (persons.step())
            context.personIds.insert(persons.text(0));
    }
    // Roles, guardian links and platform roles all hang on a person id; without one there is
    // nothing to look up, and the id fragment would be empty.
    if (!context.personIds.empty()) {
        const auto& staff = staffRoles();
        const auto& leaders = leaderRoles();
        const auto& managers = managerRoles();
        const auto& office = officeRoles();
        // One role row can feed several sets. An active vice_principal role in school S1 puts S1
        // into the member, staff, manager and office sets, but not into the leader set. Inactive
        // rows are left out by the query, so withdrawing a role takes effect the next time a
        // context is built.
        forPersons(connection, "SELECT school_id, role FROM role_assignment WHERE is_active = 1 AND person_id",
            context.personIds, [&](const Statement& row) {
                const std::string school = row.text(0);
                const std::string role = row.text(1);
                context.memberSchools.insert(school);
                if (std::find(staff.begin(), staff.end(), role) != staff.end()) {
                    context.staffSchools.insert(school);
                    context.schoolRoles[school].insert(role);
                }
                if (std::find(leaders.begin(), leaders.end(), role) != leaders.end())
                    context.leaderSchools.insert(school);
                if (std::find(managers.begin(), managers.end(), role) != managers.end())
                    context.managerSchools.insert(school);
                if (std::find(office.begin(), office.end(), role) != office.end())
                    context.officeSchools.insert(school);
            });
        // A link counts only where its pupil belongs to the link's school.
        forPersons(connection,
            "SELECT gl.student_id, gl.school_id FROM guardian_link gl JOIN student s ON s.id = gl.student_id "
            "AND s.school_id = gl.school_id WHERE gl.guardian_person_id",
            context.personIds, [&](const Statement& row) {
                context.studentIds.insert(row.text(0));
                context.memberSchools.insert(row.text(1));
            });
        // Lower rank means more power, and 3 lies below any real role, so the first row found is
        // always taken. With rows monitor, platform_admin, monitor the rank goes 3, 2, 1 and stays
        // at 1, leaving platform_admin whatever the row order. A role other than the two named
        // ones ranks 2 and gives platform reading without writing.
        int rank = 3;
        forPersons(
            connection, "SELECT role FROM platform_user WHERE person_id", context.personIds, [&](const Statement& row) {
                const std::string role = row.text(0);
                const int roleRank = role == "super_admin" ? 0 : role == "platform_admin" ? 1 : 2;
                if (roleRank < rank) {
                    rank = roleRank;
                    context.platformRole = role;
                }
            });
    }
    // Needs personIds and ownStudentIds complete, and must run before the empty ids are erased
    // below.
    addClassMemberships(connection, context);
    // The roles held in one school are judged together, and pay access stays with that school: a
    // role that sees pay in S1 opens nothing in S2.
    for (const auto& [school, roles] : context.schoolRoles) {
        if (domain::staff::canSeeStaffPay(codesOf(roles)))
            context.paySchools.insert(school);
    }
    // An empty string names no school, pupil or class. Left in a set, it would match rows whose
    // column is empty, and in storageAllowed() a path starting with "/", whose first segment is
    // empty. This has to follow the last step that inserts ids.
    context.schoolRoles.erase(std::string());
    for (auto* ids : {&context.paySchools, &context.memberSchools, &context.staffSchools, &context.leaderSchools,
             &context.managerSchools, &context.officeSchools, &context.studentIds, &context.ownStudentIds,
             &context.classIds})
        ids->erase(std::string());
    return context;
}

// Builds a condition that can be combined with others, since a joined result is wrapped in
// parentheses. The caller of this method must have given the row's table the name `alias` in its
// statement.
std::string Policy::predicate(const TableDef& table, const std::string& alias, unsigned access,
    const AccessContext& context, SqlParams& params) const
{
    // Only a request for exactly readAccess is judged by the reader test; a mask that adds any
    // write bit needs a platform writer. A monitor therefore reads everything, but for writes is
    // treated like any other caller.
    if (access == readAccess ? context.platformReader() : context.platformWriter()) {
        // Platform admins review: they delete nothing, and schools and operator accounts are the super admins'.
        const bool superAdmin = context.platformRole == "super_admin";
        // A platform_admin asking to update a student row gets true at once. Asking to delete it,
        // or to update a school row, falls through to the ordinary terms, where a role in that
        // school may still grant it.
        if (access == readAccess || superAdmin
            || (!(access & deleteAccess) && table.name != "platform_user" && table.name != "school"))
            return sqlTrue;
    }
    std::string sql;
    for (const auto& candidate : termsOf(table.name)) {
        // One shared bit is enough. For insert and update together (2 | 4 = 6), a term granting
        // only update (4) gives 6 & 4 = 4 and is used, so ask for one operation at a time when the
        // answer must hold for that operation.
        if (!(candidate.access & access))
            continue;
        const std::string part = term(candidate, alias, context, params);
        // Terms that cannot hold for this caller are dropped, which keeps the SQL short; one that
        // always holds settles the question, because the terms are alternatives.
        if (part == sqlFalse)
            continue;
        if (part == sqlTrue)
            return sqlTrue;
        sql += (sql.empty() ? "" : " OR ") + part;
    }
    // With no usable term the answer is false, so access that no rule grants is refused.
    return sql.empty() ? sqlFalse : "(" + sql + ")";
}

// Translates one term for one caller. The constants sqlFalse and sqlTrue also serve as signals:
// this method and predicate() compare against them to drop or shorten conditions, so a case with a
// fixed answer should return them unchanged.
std::string Policy::term(
    const AccessTerm& t, const std::string& alias, const AccessContext& context, SqlParams& params) const
{
    const std::string column = alias + "." + quoted(t.column);
    // The name identifies the set of values behind the fragment, so two different sets must not go
    // by the same name within one SqlParams. An empty set answers false before any fragment is
    // requested.
    const auto inList = [&](const char* name, const std::set<std::string>& values) {
        if (values.empty())
            return sqlFalse;
        return column + params.sharedFragment(name, [&] { return membership(values, params); });
    };
    std::string sql;
    switch (t.kind) {
    case AccessTerm::Kind::staffSchool:
        sql = inList("staff", context.staffSchools);
        break;
    case AccessTerm::Kind::leaderSchool:
        sql = inList("leader", context.leaderSchools);
        break;
    case AccessTerm::Kind::managerSchool:
        sql = inList("manager", context.managerSchools);
        break;
    case AccessTerm::Kind::officeSchool:
        sql = inList("office", context.officeSchools);
        break;
    case AccessTerm::Kind::memberSchool:
        sql = inList("member", context.memberSchools);
        break;
    case AccessTerm::Kind::paySchool:
        sql = inList("pay", context.paySchools);
        break;
    case AccessTerm::Kind::staffWithoutPay: {
        std::set<std::string> schools;
        // set_difference needs both inputs sorted, which std::set guarantees. Staff schools {A, B}
        // with pay schools {B} leave {A}; a caller who sees pay in each of their schools is left
        // with nothing, and the term is false.
        std::set_difference(context.staffSchools.begin(), context.staffSchools.end(), context.paySchools.begin(),
            context.paySchools.end(), std::inserter(schools, schools.end()));
        sql = inList("nopay", schools);
        break;
    }
    case AccessTerm::Kind::roleSchool: {
        std::set<std::string> schools;
        // The schools depend on the roles the term lists, so the roles become part of the
        // fragment's name: hod and teacher give "roles:hod:teacher", kept apart from a term that
        // lists hod alone.
        std::string name = "roles";
        for (const auto& role : t.roles)
            name += ":" + role;
        for (const auto& [school, roles] : context.schoolRoles) {
            // Holding one of the listed roles is enough, but it must be held in the school being
            // tested.
            if (std::any_of(t.roles.begin(), t.roles.end(), [&](const std::string& role) { return roles.count(role); }))
                schools.insert(school);
        }
        sql = inList(name.c_str(), schools);
        break;
    }
    case AccessTerm::Kind::roleWriter:
        sql = roleWriterTerm(alias, context, params);
        break;
    case AccessTerm::Kind::linkedStudent:
        sql = inList("students", context.studentIds);
        break;
    case AccessTerm::Kind::ownPerson:
        sql = inList("persons", context.personIds);
        break;
    case AccessTerm::Kind::ownPupil:
        sql = inList("pupils", context.ownStudentIds);
        break;
    case AccessTerm::Kind::classMember:
        sql = inList("classes", context.classIds);
        break;
    case AccessTerm::Kind::ownUser:
        // The check for an empty uid keeps an anonymous caller from matching rows whose user
        // column is an empty string.
        sql = context.uid.empty() ? sqlFalse : column + " = " + params.shared("uid", context.uid);
        break;
    case AccessTerm::Kind::staffSomewhere:
        // Depends on the caller alone and ignores the column, so it opens the whole table, subject
        // to the term's `when` conditions.
        sql = context.staffSchools.empty() ? sqlFalse : sqlTrue;
        break;
    case AccessTerm::Kind::signedIn:
        sql = context.uid.empty() ? sqlFalse : sqlTrue;
        break;
    case AccessTerm::Kind::anyone:
        sql = sqlTrue;
        break;
    case AccessTerm::Kind::via:
    case AccessTerm::Kind::referencedBy: {
        // Each nesting level takes a fresh alias, so a chain that visits the same table twice does
        // not confuse the inner row with the outer one. `inner` must be set for these two kinds,
        // as it is dereferenced without a test.
        const std::string inner = params.nextAlias();
        const std::string reached = term(*t.inner, inner, context, params);
        // If the caller cannot reach any row of the other table, the subquery is left out and the
        // plain false lets predicate() drop the term.
        if (reached == sqlFalse) {
            sql = sqlFalse;
            break;
        }
        // The two kinds follow a reference in opposite directions. `via` matches this row's
        // `column` against the ids of reachable rows in `table`; `referencedBy` matches this row's
        // id against `targetColumn` of those rows and does not use `column`. The inner term's own
        // `when` conditions are already part of `reached`.
        sql = t.kind == AccessTerm::Kind::via ? column + " IN (SELECT " + inner + ".\"id\" FROM " + quoted(t.table)
                + " AS " + inner + " WHERE " + reached + ")"
                                              : alias + ".\"id\" IN (SELECT " + inner + "." + quoted(t.targetColumn)
                + " FROM " + quoted(t.table) + " AS " + inner + " WHERE " + reached + ")";
        break;
    }
    }
    // False is returned as it is, because adding conditions would hide the constant that callers
    // compare against.
    if (sql == sqlFalse || t.when.empty())
        return sql;
    std::string conditions;
    // A missing value has to become IS NULL, since "= NULL" is never true in SQL. A pair
    // ("status", "open") and a pair ("ended_at", none) give a comparison with a bound value AND an
    // IS NULL test.
    for (const auto& [whenColumn, whenValue] : t.when)
        conditions += (conditions.empty() ? "" : " AND ") + alias + "." + quoted(whenColumn)
            + (whenValue ? " = " + params.add(*whenValue) : std::string(" IS NULL"));
    // A term that is true for any row shrinks to its conditions alone, so it no longer counts as
    // sqlTrue and does not end the search in predicate().
    return sql == sqlTrue ? "(" + conditions + ")" : "(" + sql + " AND " + conditions + ")";
}

// The role rows the caller may create, change or withdraw: per school, the roles the caller's own roles there
// allow (quillora_domain's rule), and for a vice-principal or an IT officer without a head role only on others'
// records that hold no role a vice-principal does not manage.
std::string Policy::roleWriterTerm(const std::string& alias, const AccessContext& context, SqlParams& params) const
{
    const auto list = [&params](const QStringList& codes) {
        std::string text;
        for (const QString& code : codes)
            text += (text.empty() ? "" : ", ") + params.add(code.toStdString());
        return "(" + text + ")";
    };
    std::string sql;
    // One clause per school ties the writable roles to the school where the caller's own roles
    // allow them. A single list over all schools would let a principal of S1 who only teaches in
    // S2 write S1's range of roles in S2.
    for (const auto& [school, roles] : context.schoolRoles) {
        const QStringList codes = codesOf(roles);
        // A school where the caller may write no role adds no clause; this also keeps the IN list
        // from being empty.
        const QStringList writable = domain::staff::roleRowsWritableBy(codes);
        if (writable.isEmpty())
            continue;
        std::string clause
            = alias + ".\"school_id\" = " + params.add(school) + " AND " + alias + ".\"role\" IN " + list(writable);
        if (domain::staff::writesRolesOnlyOnLesserRecords(codes)) {
            // Keeps these callers from changing their own role rows, under any of their person
            // ids.
            if (!context.personIds.empty())
                clause += " AND NOT (" + alias + ".\"person_id\"" + membership(context.personIds, params) + ")";
            // Looks at the other active roles of the same person in the same school, not just at
            // the row being written: a person who is both teacher and principal is out of reach
            // even when the row concerned is the teacher one. The fixed name `held` must differ
            // from `alias`, or the comparison would no longer refer to the outer row.
            clause += " AND NOT EXISTS (SELECT 1 FROM \"role_assignment\" AS held WHERE held.\"school_id\" = " + alias
                + ".\"school_id\" AND held.\"person_id\" = " + alias
                + ".\"person_id\" AND held.\"is_active\" = 1 AND "
                  "held.\"role\" IN "
                + list(domain::staff::rolesAViceMayNotManage()) + ")";
        }
        sql += (sql.empty() ? "" : " OR ") + ("(" + clause + ")");
    }
    return sql.empty() ? sqlFalse : "(" + sql + ")";
}

// The single list of pay columns that readableColumn() goes by; a pay column missing here is read
// without restriction. Other tables get an empty list.
const std::vector<std::string>& Policy::payColumns(const std::string& table)
{
    static const std::vector<std::string> salary = {"base_salary"};
    static const std::vector<std::string> none;
    return table == "staff_employment" ? salary : none;
}

std::string Policy::readableColumn(const TableDef& table, const std::string& alias, const std::string& column,
    const AccessContext& context, SqlParams& params) const
{
    const std::string reference = alias + "." + quoted(column);
    const auto& hidden = payColumns(table.name);
    // Platform readers, monitors included, see pay in any school. Other columns come back as a
    // plain reference, without regard to whether the row itself may be read, which is
    // predicate()'s question.
    if (context.platformReader() || std::find(hidden.begin(), hidden.end(), column) == hidden.end())
        return reference;
    if (context.paySchools.empty())
        return "NULL";
    // Without an ELSE branch the CASE yields NULL for rows of other schools, so the row is still
    // delivered with its pay blanked. The table needs a school_id column for this.
    return "(CASE WHEN " + alias + ".\"school_id\"" + membership(context.paySchools, params) + " THEN " + reference
        + " END)";
}

bool Policy::mayWritePay(const std::optional<std::string>& schoolId, const AccessContext& context) const
{
    // A row without a school can be written by platform writers only. A monitor reads pay but is
    // refused here.
    return context.platformWriter() || (schoolId && context.paySchools.count(*schoolId));
}

// Tells which columns are reserved, not whether the caller may write them; leads() answers that.
// For the school table "tt_days" gives false and "name" gives true, and a column not listed as a
// timetable setting counts as reserved by default.
bool Policy::leaderColumn(const std::string& table, const std::string& column)
{
    // The shape of the teaching week, which those who manage the school's set-up keep.
    static const std::set<std::string> timetableColumns
        = {"tt_periods_per_day", "tt_days", "tt_break_period", "tt_closing_time", "tt_period_minutes"};
    return table == "school" && !timetableColumns.count(column);
}

bool Policy::leads(const std::optional<std::string>& schoolId, const AccessContext& context) const
{
    // An unknown school is led by nobody but platform writers.
    return context.platformWriter() || (schoolId && context.leaderSchools.count(*schoolId));
}

// The checks run from strictest to most general and the first that applies decides, so their order
// is part of the rule. The answer concerns the column and its value; whether the caller may touch
// the row is left to predicate().
bool Policy::mayWriteColumn(const TableDef& table, const std::string& column, const std::optional<std::string>& value,
    const AccessContext& context, bool inserting) const
{
    // Stands before the platform checks so that even a super_admin cannot choose these codes. An
    // insert passes only with the column left NULL, and an update that names the column is
    // refused.
    if (serverAssignedColumn(table.name, column))
        return inserting && !value;
    if (context.platformRole == "super_admin")
        return true;
    // A platform admin reviews organisations (their status and its note) and edits none of their profiles.
    if (context.platformWriter() && table.name == "organization")
        return column == "status" || column == "reviewed_by" || column == "reviewed_at" || column == "review_note"
            || column == "updated_at";
    // School rows are left out, so a platform_admin's values there still go through the list of
    // permitted values at the end.
    if (context.platformWriter() && table.name != "school")
        return true;
    // An audit row names who acted: the caller, never anybody else.
    if (table.name == "audit_log" && column == "actor_auth_uid")
        return value && *value == context.uid;
    // NULL is accepted here, unlike for the user id, because a signed-in caller may have no person
    // row to name.
    if (table.name == "audit_log" && column == "actor_person_id")
        return !value || context.personIds.count(*value) > 0;
    // No list means the column is not restricted at this point. Where there is a list, the value
    // must be on it, and NULL is refused.
    const std::set<std::string>* allowed = operatorColumnValues(table.name, column);
    return !allowed || (value && allowed->count(*value));
}

// The bucket decides which rule applies, and the path's first segment decides whose files they
// are; a path without a slash is taken whole as that segment. The tests are ordered from special
// to general: branding before the other school documents, and the named buckets before the common
// rule for school folders at the end.
bool Policy::storageAllowed(Connection& connection, const AccessContext& context, const std::string& bucket,
    const std::string& path, unsigned access) const
{
    // Platform operators pass before the path is looked at: monitors for reading, platform writers
    // for any access.
    if (access == readAccess ? context.platformReader() : context.platformWriter())
        return true;
    if (context.uid.empty())
        return false;
    // The first segment names the owner, byte for byte: a user in the per-user bucket, a school elsewhere. A
    // folder that names nobody the caller belongs to is nobody's to use.
    const std::string folder = path.substr(0, path.find('/'));
    if (bucket == "avatars") {
        if (folder == context.uid)
            return true;
        // Another user's avatar can at most be read, and an empty folder names no owner to look
        // up.
        if (access != readAccess || folder.empty())
            return false;
        // Builds the owner's context just as for a caller, to learn their schools. One common
        // school is enough: an owner in {S1, S2} is visible to a caller in {S2, S3}. A folder that
        // matches no user gives an empty set and a refusal.
        Caller owner;
        owner.uid = folder;
        // `this->` is needed because the parameter `context` hides the method of that name.
        const std::set<std::string> ownerSchools = this->context(connection, owner).memberSchools;
        return std::any_of(ownerSchools.begin(), ownerSchools.end(),
            [&](const std::string& school) { return context.memberSchools.count(school) > 0; });
    }
    // A school's badge and banner, "<school>/branding/...": every member reads them (they head the documents
    // parents and pupils receive); those who manage the school's set-up alone write them.
    if (bucket == "school-documents" && path.compare(folder.size(), 10, "/branding/") == 0)
        return access == readAccess ? context.memberSchools.count(folder) > 0
                                    : context.managerSchools.count(folder) > 0;
    // Everything else there is the school's verification papers: its principal and proprietor read them (besides
    // the platform's operators), those who manage its set-up file them.
    if (bucket == "school-documents")
        return access == readAccess ? context.leaderSchools.count(folder) > 0
                                    : context.managerSchools.count(folder) > 0;
    // Learning materials have folders of their own, "school/<school>/" and "general/" (policy/library_rules.h).
    if (bucket == "library")
        return libraryObjectAllowed(connection, context, path, access);
    if (bucket == "report-cards")
        return reportCardObjectAllowed(connection, context, path, access);
    // A conversation's files, "<conversation>/<name>": its members alone send and read them; nobody removes one.
    if (bucket == "message-attachments")
        return !(access & deleteAccess) && path.size() > folder.size() + 1
            && messaging_rules::belongsToConversation(connection, context, folder);
    // A signer's pictures, "<school>/<person>/...": the school's staff read them (they print on its cards); the
    // signer alone, as staff of that school, adds and removes them.
    if (bucket == "signatures") {
        // Applies to writing as well as reading, so a signer who is no longer staff of the school
        // loses access to their own folder there.
        if (!context.staffSchools.count(folder))
            return false;
        if (access == readAccess)
            return true;
        // Cuts out the second segment: in "S1/P7/sign.png" start is 3 and end is 5, which gives
        // "P7". With no slash after the person, find() returns npos and the answer is false before
        // substr() runs, so a start beyond the end of the path cannot throw.
        const std::size_t start = folder.size() + 1;
        const std::size_t end = path.find('/', start);
        return end != std::string::npos && context.personIds.count(path.substr(start, end - start)) > 0;
    }
    // For buckets not settled above, staff of the school have full access to its folder, deletion
    // included; what follows concerns members who are not staff.
    if (context.staffSchools.count(folder))
        return true;
    if (access != readAccess || !context.memberSchools.count(folder))
        return false;
    // A pupil's photos, "<school>/<pupil>/...": their parents and the pupil, not every family of the school.
    if (bucket == "student-photos") {
        // Same cut as for signatures: "S1/K4/a.jpg" gives "K4", which must be among the caller's
        // linked children or own records. A photo lying directly in the school's folder has no
        // pupil segment and is refused to families.
        const std::size_t start = folder.size() + 1;
        const std::size_t end = path.find('/', start);
        return end != std::string::npos && context.studentIds.count(path.substr(start, end - start));
    }
    return true;
}

} // namespace quillora::backend
