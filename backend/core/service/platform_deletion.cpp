/*
 * Deletes a school, an organisation, a scholarship or a person's roles and sign-in, inside a
 * transaction that the caller owns. deleteRecord checks the caller and the typed name, hands over
 * to the code for that kind and then writes the audit row. The helpers keep one order: read the
 * ids needed later, delete the rows that point at a record before the record, and try the account
 * last, once its owner's row is gone or unlinked. Many of the tables to clear are found through
 * the catalog. Names of stored files are returned, for removeDeletedFiles to work through after
 * the commit.
 */
#include "auth/accounts.h"
#include "catalog/catalog.h"
#include "crypto/encoding.h"
#include "db/database.h"
#include "http/http_util.h"
#include "service/platform_decisions.h"
#include "service/service_error.h"

#include <QString>

#include <set>

namespace quillora::backend {

namespace {

// Gives an empty string for a missing value, a NULL or a value that is not text;
// deleteAccountIfUnused takes that as "no account".
std::string deletionText(const std::optional<SqlValue>& value)
{
    return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value) : std::string();
}

// Reads the whole first column into a set before returning, so callers can delete the very rows
// the ids came from while they go through them. Duplicates, NULLs and empty ids drop out.
std::set<std::string> deletionIds(Connection& connection, const std::string& sql, const std::string& key)
{
    std::set<std::string> ids;
    Statement rows = connection.prepare(sql);
    rows.bind(1, key);
    while (rows.step()) {
        if (!rows.isNull(0))
            ids.insert(rows.text(0));
    }
    ids.erase(std::string());
    return ids;
}

void run(Connection& connection, const std::string& sql, const std::string& key)
{
    connection.prepare(sql).bind(1, key).run();
}

// A verified record goes only when the operator typed its name (its id when it has none: an empty field confirms
// nothing).
void checkTypedName(const std::string& name, const std::string& id, const std::optional<std::string>& confirmName)
{
    // Both sides are trimmed and then compared exactly, case included: a stored " Hill School "
    // accepts "Hill School" but not "hill school".
    QString expected = QString::fromStdString(name).trimmed();
    if (expected.isEmpty())
        expected = QString::fromStdString(id);
    if (!confirmName || QString::fromStdString(*confirmName).trimmed() != expected)
        throw ServiceError(409, "confirm_name_mismatch").onField("confirm_name");
}

// A sign-in account with everything that hangs from it, unless a person, a pupil or an organisation still signs in
// with it.
void deleteAccountIfUnused(Connection& connection, const Accounts& accounts, const std::string& uid)
{
    // The caller must have deleted or unlinked its own row first: that row would count here as a
    // remaining use and keep the account.
    if (uid.empty()
        || connection.scalar("SELECT 1 FROM person WHERE auth_user_id = ?1 UNION ALL SELECT 1 FROM student WHERE "
                             "auth_user_id = ?1 UNION ALL SELECT 1 FROM organization WHERE auth_user_id = ?1",
            {uid}))
        return;
    for (const std::string& session : deletionIds(connection, "SELECT id FROM auth_session WHERE user_id = ?1", uid))
        accounts.deleteSession(connection, session);
    // Challenges are found through their factors, so they go first; with the factors gone the
    // subquery would match nothing.
    run(connection, "DELETE FROM auth_challenge WHERE factor_id IN (SELECT id FROM auth_factor WHERE user_id = ?1)",
        uid);
    run(connection, "DELETE FROM auth_factor WHERE user_id = ?1", uid);
    run(connection, "DELETE FROM password_reset_code WHERE user_id = ?1", uid);
    run(connection, "DELETE FROM legal_consent WHERE auth_user_id = ?1", uid);
    run(connection, "DELETE FROM notification WHERE recipient_auth_uid = ?1", uid);
    run(connection, "DELETE FROM auth_user WHERE id = ?1", uid);
}

// A person left without any school or platform tie goes, with their account.
void deletePersonIfUntied(Connection& connection, const Accounts& accounts, const std::string& personId)
{
    // When deleteSchool asks, the school's own rows are already gone, so a tie found here is to
    // another school or to the platform: a guardian with a child at a second school stays.
    if (connection.scalar("SELECT 1 FROM role_assignment WHERE person_id = ?1 UNION ALL SELECT 1 FROM guardian_link "
                          "WHERE guardian_person_id = ?1 UNION ALL SELECT 1 FROM staff_employment WHERE person_id = ?1 "
                          "UNION ALL SELECT 1 FROM platform_user WHERE person_id = ?1",
            {personId}))
        return;
    // Read while the person row still exists; the account itself is tried after that row is gone,
    // because deleteAccountIfUnused counts person rows.
    const std::string uid
        = deletionText(connection.scalar("SELECT auth_user_id FROM person WHERE id = ?1", {personId}));
    run(connection, "DELETE FROM person WHERE id = ?1", personId);
    deleteAccountIfUnused(connection, accounts, uid);
}

// The rows that hang from `parent`'s rows chosen by `where` (?1 is the key); with `withoutSchool`, only those of
// tables without a school of their own (the others go by their school).
void deleteDependents(Connection& connection, const Catalog& catalog, const std::string& parent,
    const std::string& where, const std::string& key, bool withoutSchool = false)
{
    // Follows the catalog's foreign keys one level down. With parent "scholarship" and where
    // "organization_id = ?1", a table linked by column c loses the rows whose c is in (SELECT id
    // FROM scholarship WHERE organization_id = ?1). The parent rows must still be there, or the
    // subquery selects nothing.
    for (const TableDef& table : catalog.tables()) {
        // Rows of school and person are not deleted as dependents, even when they link to the
        // parent; deleteSchool and deletePersonIfUntied deal with those.
        if ((withoutSchool && table.column("school_id")) || table.name == "school" || table.name == "person")
            continue;
        for (const ForeignKey& link : table.foreignKeys) {
            if (link.target == parent && link.column != "id")
                run(connection,
                    "DELETE FROM " + table.name + " WHERE " + link.column + " IN (SELECT id FROM " + parent + " WHERE "
                        + where + ")",
                    key);
        }
    }
}

DeletedObjects deleteSchool(
    Connection& connection, const Catalog& catalog, const Accounts& accounts, const std::string& schoolId)
{
    // People and pupil accounts are noted now, because the rows that tie them to the school are
    // deleted below.
    const std::set<std::string> people = deletionIds(connection,
        "SELECT person_id FROM role_assignment WHERE school_id = ?1 UNION SELECT guardian_person_id FROM "
        "guardian_link WHERE school_id = ?1 UNION SELECT person_id FROM staff_employment WHERE school_id = ?1",
        schoolId);
    const std::set<std::string> pupilAccounts
        = deletionIds(connection, "SELECT auth_user_id FROM student WHERE school_id = ?1", schoolId);
    deleteDependents(connection, catalog, "school", "id = ?1", schoolId, true);
    // Tables without a school column are reached through parents that have one, so this pass must
    // finish before the next loop deletes those parents.
    for (const TableDef& table : catalog.tables()) {
        if (table.column("school_id"))
            deleteDependents(connection, catalog, table.name, "school_id = ?1", schoolId, true);
    }
    for (const TableDef& table : catalog.tables()) {
        if (table.column("school_id"))
            run(connection, "DELETE FROM " + table.name + " WHERE school_id = ?1", schoolId);
    }
    run(connection, "DELETE FROM school WHERE id = ?1", schoolId);
    for (const std::string& person : people)
        deletePersonIfUntied(connection, accounts, person);
    // An account that already went with its person above is no problem: the deletes then match no
    // rows.
    for (const std::string& uid : pupilAccounts)
        deleteAccountIfUnused(connection, accounts, uid);

    DeletedObjects deleted;
    // The slash keeps ids with a common beginning apart: for school "s1" the first 3 characters
    // must be "s1/", so "s1/logo.png" matches and "s10/logo.png" does not.
    const std::string folder = schoolId + "/";
    Statement objects = connection.prepare(
        "SELECT bucket, name FROM storage_object WHERE substr(name, 1, " + std::to_string(folder.size()) + ") = ?1");
    objects.bind(1, folder);
    while (objects.step())
        deleted.objects.emplace_back(objects.text(0), objects.text(1));
    // Uses the same condition as the query above, which had to run first: once these rows are
    // gone, nothing else here knows the file names.
    connection.prepare("DELETE FROM storage_object WHERE substr(name, 1, " + std::to_string(folder.size()) + ") = ?1")
        .bind(1, folder)
        .run();
    return deleted;
}

void deleteOrganization(Connection& connection, const Catalog& catalog, const Accounts& accounts, const std::string& id)
{
    const std::string uid
        = deletionText(connection.scalar("SELECT auth_user_id FROM organization WHERE id = ?1", {id}));
    // The scholarships' dependents go before the scholarships, and those before the organisation's
    // other dependents and its own row.
    deleteDependents(connection, catalog, "scholarship", "organization_id = ?1", id);
    for (const char* table : {"scholarship", "org_offer"})
        run(connection, std::string("DELETE FROM ") + table + " WHERE organization_id = ?1", id);
    deleteDependents(connection, catalog, "organization", "id = ?1", id);
    run(connection, "DELETE FROM organization WHERE id = ?1", id);
    deleteAccountIfUnused(connection, accounts, uid);
}

// The person row is kept: the roles are deleted and the link to the account is cleared. The caller
// and anyone with a platform_user row are refused with 409.
void deletePersonRoles(
    Connection& connection, const Accounts& accounts, const PlatformOperator& caller, const std::string& personId)
{
    if (personId == caller.personId
        || connection.scalar("SELECT 1 FROM platform_user WHERE person_id = ?1", {personId}))
        throw ServiceError(409, "platform_operator");
    const std::string uid
        = deletionText(connection.scalar("SELECT auth_user_id FROM person WHERE id = ?1", {personId}));
    run(connection, "DELETE FROM role_assignment WHERE person_id = ?1", personId);
    // Clearing the link must come before the account check, which would otherwise find this person
    // still signing in with it.
    run(connection, "UPDATE person SET auth_user_id = NULL, updated_at = '" + isoNow() + "' WHERE id = ?1", personId);
    deleteAccountIfUnused(connection, accounts, uid);
}

// What deleteRecord must know before the row is gone: the name for the audit summary, and whether
// that name has to be typed.
struct DeletedRecord {
    std::string name;
    bool verified = false;
};

// Each query yields a name and a 0 or 1 for "needs the typed name"; scholarships and persons yield
// 0, so they are deleted without it.
std::optional<DeletedRecord> recordToDelete(Connection& connection, const std::string& kind, const std::string& id)
{
    std::string sql;
    if (kind == "school")
        sql = "SELECT COALESCE(name, ''), CASE WHEN verification_status = 'verified' THEN 1 ELSE 0 END FROM school "
              "WHERE id = ?1";
    else if (kind == "organization")
        sql = "SELECT COALESCE(name, ''), CASE WHEN status = 'approved' THEN 1 ELSE 0 END FROM organization WHERE id = "
              "?1";
    else if (kind == "scholarship")
        sql = "SELECT COALESCE(title, ''), 0 FROM scholarship WHERE id = ?1";
    else if (kind == "person")
        sql = "SELECT COALESCE(full_name, ''), 0 FROM person WHERE id = ?1";
    else
        throw ServiceError(400, "unknown_kind").onField("kind");
    Statement row = connection.prepare(sql);
    row.bind(1, id);
    if (!row.step())
        return std::nullopt;
    return DeletedRecord {row.text(0), !row.isNull(1) && row.integer(1) != 0};
}

} // namespace

DeletedObjects deleteRecord(Connection& connection, const Catalog& catalog, const Accounts& accounts,
    const PlatformOperator& caller, const std::string& kind, const std::string& id,
    const std::optional<std::string>& confirmName)
{
    if (!caller.superAdmin())
        throw ServiceError(403, "forbidden");
    // An empty id skips the lookup, so it answers 404 even when the kind is unknown too.
    const std::optional<DeletedRecord> record = id.empty() ? std::nullopt : recordToDelete(connection, kind, id);
    if (!record)
        throw ServiceError(404, "not_found");
    if (record->verified)
        checkTypedName(record->name, id, confirmName);
    DeletedObjects deleted;
    // The last branch can only mean a person, since recordToDelete has refused unknown kinds.
    if (kind == "school")
        deleted = deleteSchool(connection, catalog, accounts, id);
    else if (kind == "organization")
        deleteOrganization(connection, catalog, accounts, id);
    else if (kind == "scholarship") {
        deleteDependents(connection, catalog, "scholarship", "id = ?1", id);
        run(connection, "DELETE FROM scholarship WHERE id = ?1", id);
    } else
        deletePersonRoles(connection, accounts, caller, id);
    // Written in the same transaction as the deletion. school_id stays NULL even for a school,
    // whose row no longer exists; entity_id and summary keep its id and name.
    connection
        .prepare("INSERT INTO audit_log (id, school_id, actor_person_id, actor_auth_uid, action, entity, entity_id, "
                 "summary, created_at) VALUES (?1, NULL, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bindAll({randomUuid(), caller.personId.empty() ? SqlValue() : SqlValue(caller.personId), caller.uid,
            "platform.delete", kind, id, record->name, isoNow()})
        .run();
    return deleted;
}

void removeDeletedFiles(const std::filesystem::path& storageRoot, const DeletedObjects& deleted)
{
    for (const auto& [bucket, name] : deleted.objects) {
        const std::filesystem::path file = storageRoot / bucket / name;
        // The names were checked for form when stored; a name that climbs out of its bucket is left alone.
        const auto resolved = std::filesystem::weakly_canonical(file).string();
        // The closing slash makes the prefix test stop at a folder border: with bucket "docs", the
        // name "../docs2/a.pdf" resolves into "docs2" and is skipped.
        const auto base = std::filesystem::weakly_canonical(storageRoot / bucket).string() + "/";
        if (resolved.compare(0, base.size(), base) != 0)
            continue;
        // With an error code, remove does not throw, so a file that is missing or cannot be
        // removed does not stop the rest.
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
}

} // namespace quillora::backend
