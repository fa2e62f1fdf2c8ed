/*
 * Holds the access rules of learning materials, for both their rows and their stored objects. The
 * terms give the broad access by school, role or person; the write check then narrows inserts and
 * updates by looking at the values written and, for a review, at the rows as they stand. Rows with
 * a school and general rows without one take separate paths throughout. Object paths are judged
 * from their prefix alone, with the same publisher and pupil tests as the rows.
 */
#include "policy/library_rules.h"

#include "catalog/catalog.h"

#include <algorithm>
#include <map>

namespace quillora::backend {

namespace {

const std::string kLibraryTable = "library_material";

// Roles that may add a row as published at once. They also open general rows and the adding of
// objects.
const std::vector<std::string>& libraryPublisherRoles()
{
    static const std::vector<std::string> roles
        = {"teacher", "principal", "vice_principal", "school_it", "proprietor", "hod", "class_master"};
    return roles;
}

// Roles whose update term covers the rows of their school; what such an update may contain is
// settled in `libraryReviewAllowed`.
const std::vector<std::string>& libraryReviewerRoles()
{
    static const std::vector<std::string> roles
        = {"class_master", "principal", "vice_principal", "school_it", "proprietor"};
    return roles;
}

const std::vector<std::string>& libraryRemoverRoles()
{
    static const std::vector<std::string> roles = {"principal", "proprietor", "school_it"};
    return roles;
}

AccessTerm libraryTerm(
    AccessTerm::Kind kind, const std::string& column, unsigned access, const std::vector<std::string>& roles = {})
{
    return AccessTerm::of(kind, column, access, roles);
}

bool holdsLibraryRole(const AccessContext& context, const std::string& school, const std::vector<std::string>& roles)
{
    const auto held = context.schoolRoles.find(school);
    return held != context.schoolRoles.end()
        && std::any_of(roles.begin(), roles.end(), [&](const std::string& role) { return held->second.count(role); });
}

// General materials belong to no school, so a publisher role in a single school, whichever it is,
// is enough.
bool publishesSomewhere(const AccessContext& context)
{
    return std::any_of(context.schoolRoles.begin(), context.schoolRoles.end(),
        [&](const auto& entry) { return holdsLibraryRole(context, entry.first, libraryPublisherRoles()); });
}

// Whether the caller signs in as a pupil of `school` (not as a parent of one).
bool pupilOf(Connection& connection, const AccessContext& context, const std::string& school)
{
    return connection
        .scalar("SELECT 1 FROM student WHERE auth_user_id = ?1 AND school_id = ?2",
            {SqlValue(context.uid), SqlValue(school)})
        .has_value();
}

using LibraryValues = std::map<std::string, std::optional<std::string>>;

LibraryValues libraryValuesOf(const std::vector<std::pair<const ColumnDef*, SqlValue>>& values)
{
    LibraryValues written;
    for (const auto& [column, value] : values)
        written[column->name] = sqlText(value);
    return written;
}

// The column name goes into the SQL text as it stands, so pass only names fixed in the code, as
// the review check does with `status` and `scope`. A missing row gives nothing.
std::optional<std::string> libraryStoredText(Connection& connection, const std::string& column, std::int64_t rowid)
{
    const auto value
        = connection.scalar("SELECT \"" + column + "\" FROM library_material WHERE rowid = ?1", {SqlValue(rowid)});
    return value ? sqlText(*value) : std::nullopt;
}

// Columns left out or written without a text pass, since they name nobody. The test runs for
// inserts and reviews alike.
bool namesOnlyCaller(const LibraryValues& written, const AccessContext& context)
{
    for (const char* column : {"uploaded_by", "validated_by"}) {
        const auto found = written.find(column);
        if (found != written.end() && found->second && !context.personIds.count(*found->second))
            return false;
    }
    return true;
}

// A row that writes no status is refused on every path below, because each one compares it with a
// fixed status.
bool libraryInsertAllowed(Connection& connection, const LibraryValues& written, const AccessContext& context)
{
    const auto valueOf = [&](const char* column) {
        const auto found = written.find(column);
        return found == written.end() ? std::nullopt : found->second;
    };
    const std::optional<std::string> school = valueOf("school_id");
    const std::optional<std::string> status = valueOf("status");
    // Without a school the row must say that it is general and published: a general row sent as
    // `pending` is refused even from a publisher.
    if (!school)
        return valueOf("scope") == "general" && status == "published" && publishesSomewhere(context);
    // A scope left out counts as `school`; a row that names a school cannot be general.
    if (valueOf("scope").value_or("school") != "school")
        return false;
    if (holdsLibraryRole(context, *school, libraryPublisherRoles()))
        return status == "published" || status == "pending";
    // A pupil's row must not look reviewed already, so a publishing date or a reviewer's name on
    // it refuses the insert.
    return status == "pending" && !valueOf("published_at") && !valueOf("validated_by")
        && pupilOf(connection, context, *school);
}

// Reads the stored status, so it must run before the update is applied: afterwards a row just
// published would no longer be `pending` and would be refused.
bool libraryReviewAllowed(Connection& connection, const std::vector<std::int64_t>& rowids, const LibraryValues& written)
{
    static const std::set<std::string> reviewColumns
        = {"status", "validated_by", "validated_at", "published_at", "rejection_reason", "updated_at"};
    // One column outside the list refuses the whole update, so a title cannot be changed along
    // with a review.
    for (const auto& [column, value] : written) {
        if (!reviewColumns.count(column))
            return false;
    }
    // A review has to decide: an update that sets only `rejection_reason`, or puts the status back
    // to `pending`, is refused.
    const auto status = written.find("status");
    if (status == written.end() || (status->second != "published" && status->second != "rejected"))
        return false;
    // All the rows must still be waiting. With one pending row and one already published, neither
    // may be updated.
    return std::all_of(rowids.begin(), rowids.end(), [&](std::int64_t rowid) {
        return libraryStoredText(connection, "status", rowid) == "pending"
            && libraryStoredText(connection, "scope", rowid) == "school";
    });
}

} // namespace

std::optional<std::vector<AccessTerm>> libraryRules(const std::string& table)
{
    if (table != kLibraryTable)
        return std::nullopt;
    using Kind = AccessTerm::Kind;
    // General rows have no school for the membership term to match, so they get terms of their
    // own, tied to a null `school_id`.
    AccessTerm general = libraryTerm(Kind::signedIn, {}, readAccess);
    general.when = {{"school_id", std::nullopt}, {"status", std::string("published")}};
    // Wider than the final rule: `libraryInsertAllowed` goes on to ask for a publisher role.
    AccessTerm generalAdded = libraryTerm(Kind::staffSomewhere, {}, insertAccess);
    generalAdded.when = {{"school_id", std::nullopt}};
    AccessTerm generalOwned = libraryTerm(Kind::ownPerson, "uploaded_by", deleteAccess);
    generalOwned.when = {{"school_id", std::nullopt}};
    // Members get the insert term because pupils add rows too; the write check tells them apart
    // from publishers.
    return std::vector {libraryTerm(Kind::memberSchool, "school_id", readAccess | insertAccess),
        libraryTerm(Kind::roleSchool, "school_id", updateAccess, libraryReviewerRoles()),
        libraryTerm(Kind::roleSchool, "school_id", deleteAccess, libraryRemoverRoles()), general, generalAdded,
        generalOwned};
}

std::optional<Policy::Refusal> refusedLibraryWrite(Connection& connection, const std::string& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    const AccessContext& context, bool inserting)
{
    if (table != kLibraryTable || context.platformWriter())
        return std::nullopt;
    // The caller's naming is tested first, as it needs no query. An insert is judged by its values
    // alone, an update also by the stored rows.
    const LibraryValues written = libraryValuesOf(values);
    const bool allowed = namesOnlyCaller(written, context)
        && (inserting ? libraryInsertAllowed(connection, written, context)
                      : libraryReviewAllowed(connection, rowids, written));
    if (allowed)
        return std::nullopt;
    return Policy::Refusal {"42501", "permission denied for table " + table, {}};
}

bool libraryObjectAllowed(
    Connection& connection, const AccessContext& context, const std::string& path, unsigned access)
{
    if (access != readAccess && (access & (updateAccess | deleteAccess)) && !(access & insertAccess))
        return false;
    if (path.rfind("general/", 0) == 0)
        return access == readAccess ? true : publishesSomewhere(context);
    if (path.rfind("school/", 0) != 0)
        return false;
    // The search starts at 7, the length of `school/`. In `school/s1/a.pdf` the next slash is at
    // 9, so the school is the 2 characters from 7, `s1`. A path such as `school/s1`, with no slash
    // after the school, is refused.
    const std::size_t end = path.find('/', 7);
    if (end == std::string::npos)
        return false;
    const std::string school = path.substr(7, end - 7);
    // Reading needs membership only; adding needs a publisher role or a pupil's own account in
    // that school.
    if (access == readAccess)
        return context.memberSchools.count(school) > 0;
    return holdsLibraryRole(context, school, libraryPublisherRoles()) || pupilOf(connection, context, school);
}

} // namespace quillora::backend
