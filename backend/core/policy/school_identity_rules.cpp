/*
 * Checks a planned write to a school, a school document or a signature profile and returns the
 * refusal for the first rule it breaks, or nothing when the write may go on. One entry point picks
 * the check by table name; the checks only read the database, comparing the values about to be
 * written with what the rows hold now. They must therefore run before the write, since afterwards
 * the old values they depend on are gone. Where a rule spans several columns, a column missing
 * from the write is filled in from the stored row, so changing one half of a pair is judged
 * against the other half.
 */
#include "policy/school_identity_rules.h"

#include "catalog/catalog.h"

#include <algorithm>
#include <cctype>

namespace quillora::backend {

namespace {

// Table and column names cannot be bound as parameters, so they are quoted into the statement
// while the rowid is bound.
std::optional<std::string> stored(
    Connection& connection, const TableDef& table, std::int64_t rowid, const std::string& column)
{
    const auto value = connection.scalar(
        "SELECT " + quoted(column) + " FROM " + quoted(table.name) + " WHERE rowid = ?1", {SqlValue(rowid)});
    return value ? sqlText(*value) : std::nullopt;
}

// A null pointer means the write leaves the column alone; a column being set to NULL still yields
// a pointer, whose text is then empty. The callers rely on that difference. The pointer refers
// into `values` and lives no longer than it.
const SqlValue* written(const std::vector<std::pair<const ColumnDef*, SqlValue>>& values, const std::string& column)
{
    const auto found
        = std::find_if(values.begin(), values.end(), [&](const auto& value) { return value.first->name == column; });
    return found == values.end() ? nullptr : &found->second;
}

bool blank(const std::optional<std::string>& text)
{
    // The unsigned char parameter matters: std::isspace is undefined for negative values, which
    // bytes of non-ASCII text can be where char is signed.
    return !text || std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isspace(c); });
}

Policy::Refusal duplicate(const std::string& column)
{
    return {"23505", "duplicate key value violates unique constraint \"school_" + column + "_key\"",
        "Key (" + column + ") already exists."};
}

std::optional<Policy::Refusal> refusedSchoolName(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    const AccessContext& context, bool inserting)
{
    for (const char* column : {"school_code", "short_name"}) {
        const SqlValue* value = written(values, column);
        if (!value)
            continue;
        const std::optional<std::string> text = sqlText(*value);
        std::vector<std::optional<std::int64_t>> rows(rowids.begin(), rowids.end());
        // A new row has no rowid yet, so an empty entry stands for it and sends it through the
        // same loop as the updated rows.
        if (inserting)
            rows.push_back(std::nullopt);
        for (const auto& rowid : rows) {
            const std::optional<std::string> present = rowid ? stored(connection, table, *rowid, column) : std::nullopt;
            // The comparison is exact, so for an ordinary writer even a change of case, "abc" to
            // "ABC", counts as a change and goes on to the permission check.
            if (present == text)
                continue;
            // Only the short name may be filled in by the school itself; a blank school code stays
            // closed to ordinary writers on update.
            const bool firstChoice = std::string(column) == "short_name" && blank(present);
            if (!context.platformWriter() && !inserting && !firstChoice)
                return Policy::Refusal {
                    "42501", "permission denied for column " + std::string(column) + " of table school", {}};
            // Blank values are left out of the uniqueness search, so several schools may be
            // without a code or short name at once.
            if (blank(text))
                continue;
            // IS DISTINCT FROM serves both cases: on an update it leaves out the row itself, so an
            // operator can turn "abc" into "ABC"; on an insert ?2 is NULL and every row is
            // compared, where a plain <> would give NULL and match none.
            const auto other = connection.scalar("SELECT 1 FROM school WHERE lower(trim(" + quoted(column)
                    + ")) = lower(trim(?1)) AND rowid IS DISTINCT FROM ?2 LIMIT 1",
                {*text, rowid ? SqlValue(*rowid) : SqlValue()});
            if (other)
                return duplicate(column);
        }
    }
    return std::nullopt;
}

// "<school>/<segment>/…" with no empty, "." or ".." segment.
bool insideFolder(const std::string& path, const std::string& school)
{
    // The length test comes first so that path[school.size()] is in range, and it also turns down
    // the bare folder: for school "s1", "s1/" has 3 characters and fails, "s1/a" has 4 and passes.
    // The slash test keeps "s10/a" out of "s1".
    if (school.empty() || school.front() == '/' || school.back() == '/' || path.size() <= school.size() + 1
        || path.compare(0, school.size(), school) != 0 || path[school.size()] != '/')
        return false;
    std::size_t start = 0;
    // The bound is <= so that a trailing slash is caught: in "s1/a/" the last start is 5, equal to
    // the size, and gives an empty segment. Without a trailing slash, start ends one past the size
    // and the loop stops.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::optional<Policy::Refusal> refusedPaperPath(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    bool inserting)
{
    const SqlValue* path = written(values, "storage_path");
    const SqlValue* school = written(values, "school_id");
    // Writing the school alone is checked too: moving a paper stored at "s1/a.pdf" to school "s2"
    // would leave it outside its folder.
    if (!path && !school)
        return std::nullopt;
    const auto refuse = [] {
        return Policy::Refusal {"23514",
            "new row for relation \"school_document\" violates check constraint \"school_document_storage_path_check\"",
            "The paper must lie in its own school's folder."};
    };
    // A paper without a path passes, but a path without a school is refused, because insideFolder
    // accepts no empty folder.
    const auto check = [&](const std::optional<std::string>& pathText, const std::optional<std::string>& schoolText) {
        return !pathText || insideFolder(*pathText, schoolText.value_or(std::string()));
    };
    if (inserting)
        return check(path ? sqlText(*path) : std::nullopt, school ? sqlText(*school) : std::nullopt)
            ? std::nullopt
            : std::optional(refuse());
    for (const auto rowid : rowids) {
        const auto pathText = path ? sqlText(*path) : stored(connection, table, rowid, "storage_path");
        const auto schoolText = school ? sqlText(*school) : stored(connection, table, rowid, "school_id");
        if (!check(pathText, schoolText))
            return refuse();
    }
    return std::nullopt;
}

// A signer's pictures lie in their own folder of the school, "<school_id>/<person_id>/…": a profile may not show
// another person's signature or stamp.
std::optional<Policy::Refusal> refusedSignaturePaths(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    bool inserting)
{
    const SqlValue* school = written(values, "school_id");
    const SqlValue* person = written(values, "person_id");
    std::vector<std::optional<std::int64_t>> rows(rowids.begin(), rowids.end());
    if (inserting)
        rows.push_back(std::nullopt);
    for (const char* column : {"signature_path", "stamp_path"}) {
        const SqlValue* path = written(values, column);
        // A change of school or person moves the expected folder, so both picture columns are then
        // checked even if neither is written.
        if (!path && !school && !person)
            continue;
        for (const auto& rowid : rows) {
            const auto valueOf = [&](const SqlValue* value, const char* name) {
                // A written value wins even when it is NULL; otherwise the stored one counts, and
                // a new row has none.
                return value ? sqlText(*value) : rowid ? stored(connection, table, *rowid, name) : std::nullopt;
            };
            const std::optional<std::string> pathText = valueOf(path, column);
            if (!pathText)
                continue;
            // If either id is missing, the folder begins or ends with a slash, such as "s1/", and
            // insideFolder refuses it.
            const std::string folder = valueOf(school, "school_id").value_or(std::string()) + "/"
                + valueOf(person, "person_id").value_or(std::string());
            if (!insideFolder(*pathText, folder))
                return Policy::Refusal {"23514",
                    "new row for relation \"signature_profile\" violates check constraint \"signature_profile_"
                        + std::string(column) + "_check\"",
                    "The picture must lie in its signer's own folder."};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<Policy::Refusal> refusedSchoolIdentityWrite(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    const AccessContext& context, bool inserting)
{
    if (table.name == "school")
        return refusedSchoolName(connection, table, rowids, values, context, inserting);
    if (table.name == "school_document")
        return refusedPaperPath(connection, table, rowids, values, inserting);
    if (table.name == "signature_profile")
        return refusedSignaturePaths(connection, table, rowids, values, inserting);
    return std::nullopt;
}

} // namespace quillora::backend
