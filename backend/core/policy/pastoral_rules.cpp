/*
 * Holds the access terms and the write checks for disciplinary cases and wellbeing notes. The
 * terms say who may reach the rows at all; the write check then looks at the values. An insert is
 * judged from the written values alone, while an update is first compared with each stored row so
 * that only real changes are judged. Cases then follow a one-step workflow, and a note refuses
 * every change. A refusal comes back as a value with a database error code, and an empty optional
 * means no objection.
 */
#include "policy/pastoral_rules.h"

#include "catalog/catalog.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace quillora::backend {

namespace {

const std::vector<std::string>& caseReporters()
{
    static const std::vector<std::string> roles = {"discipline_master", "teacher", "class_master", "hod", "school_it"};
    return roles;
}

const std::vector<std::string>& caseLeaders()
{
    static const std::vector<std::string> roles = {"principal", "vice_principal", "proprietor"};
    return roles;
}

// Reporters followed by leaders, eight role codes in all, built once on first use.
const std::vector<std::string>& caseHandlers()
{
    static const std::vector<std::string> roles = [] {
        auto all = caseReporters();
        all.insert(all.end(), caseLeaders().begin(), caseLeaders().end());
        return all;
    }();
    return roles;
}

AccessTerm pastoralTerm(
    AccessTerm::Kind kind, const std::string& column, unsigned access, const std::vector<std::string>& roles = {})
{
    return AccessTerm::of(kind, column, access, roles);
}

// One matching role is enough. A missing school, or one where the caller has no roles, gives
// false, so a row without a school is refused by the checks built on this.
bool pastoralHolds(
    const AccessContext& context, const std::optional<std::string>& school, const std::vector<std::string>& roles)
{
    if (!school)
        return false;
    const auto found = context.schoolRoles.find(*school);
    return found != context.schoolRoles.end()
        && std::any_of(roles.begin(), roles.end(), [&](const std::string& role) { return found->second.count(role); });
}

using WrittenValues = std::vector<std::pair<const ColumnDef*, SqlValue>>;
using RowTexts = std::map<std::string, std::optional<std::string>>;

RowTexts textsOf(const WrittenValues& values)
{
    RowTexts texts;
    for (const auto& [column, value] : values)
        texts[column->name] = sqlText(value);
    return texts;
}

// A column that was not written and one written as null look the same here; code that must tell
// them apart asks the map itself.
std::optional<std::string> pastoralText(const RowTexts& row, const std::string& column)
{
    const auto found = row.find(column);
    return found == row.end() ? std::nullopt : found->second;
}

bool blank(const std::optional<std::string>& text)
{
    // An empty text counts as blank, because a test over no characters is true. The unsigned char
    // parameter is needed since isspace is undefined for negative char values, which bytes of
    // UTF-8 text can be.
    return !text || std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isspace(c); });
}

bool namesCallerOrNobody(const std::optional<std::string>& person, const AccessContext& context)
{
    return !person || context.personIds.count(*person) > 0;
}

Policy::Refusal pastoralDenied(const std::string& table)
{
    return {"42501", "permission denied for table " + table, {}};
}

Policy::Refusal pastoralBroken(const std::string& table, const std::string& column)
{
    return {"23514",
        "new row for relation \"" + table + "\" violates check constraint \"" + table + "_" + column + "_check\"", {}};
}

// The row as stored, for the columns written; and which of them the write changes (bookkeeping aside).
struct StoredRow {
    RowTexts values;
    std::set<std::string> changed;
};

// Reads the written columns plus those in alsoRead, then compares them as text. Gives nothing when
// the row does not exist.
std::optional<StoredRow> storedRow(Connection& connection, const std::string& table, std::int64_t rowid,
    const RowTexts& written, const std::vector<std::string>& alsoRead)
{
    static const std::set<std::string> bookkeeping = {"version", "updated_at", "last_synced_at"};
    // Starting from alsoRead keeps the SELECT list filled even when a write holds bookkeeping
    // columns alone. A column present in both lists is read twice, which is harmless since the map
    // keeps one entry.
    std::vector<std::string> columns = alsoRead;
    for (const auto& [column, value] : written) {
        if (!bookkeeping.count(column))
            columns.push_back(column);
    }
    std::string sql;
    for (const auto& column : columns)
        sql += (sql.empty() ? "SELECT " : ", ") + quoted(column);
    Statement statement = connection.prepare(sql + " FROM " + quoted(table) + " WHERE rowid = ?1");
    statement.bindAll({SqlValue(rowid)});
    if (!statement.step())
        return std::nullopt;
    StoredRow row;
    for (std::size_t i = 0; i < columns.size(); ++i)
        row.values[columns[i]] = statement.isNull(int(i)) ? std::nullopt : std::optional(statement.text(int(i)));
    for (const auto& [column, value] : written) {
        // Only a differing value counts as a change. Rewriting severity "major" over "major" along
        // with a new version leaves the set empty, and the write passes as a repeat.
        if (!bookkeeping.count(column) && row.values[column] != value)
            row.changed.insert(column);
    }
    return row;
}

// True for an empty set of changes as well.
bool onlyChanges(const std::set<std::string>& changed, const std::set<std::string>& allowed)
{
    return std::all_of(
        changed.begin(), changed.end(), [&](const std::string& column) { return allowed.count(column); });
}

std::optional<Policy::Refusal> refusedCaseReport(const RowTexts& row, const AccessContext& context)
{
    const std::string table = "disciplinary_action";
    if (!pastoralHolds(context, pastoralText(row, "school_id"), caseReporters()))
        return pastoralDenied(table);
    // A status left out is accepted; one that is given must be "reported", so a case cannot be
    // inserted already closed.
    const auto status = pastoralText(row, "status");
    if (status && *status != "reported")
        return pastoralDenied(table);
    // Any value in a sanction column refuses the report, whatever the caller's role.
    for (const char* column : {"sanction", "sanctioned_by", "sanctioned_at"}) {
        if (pastoralText(row, column))
            return pastoralDenied(table);
    }
    if (!namesCallerOrNobody(pastoralText(row, "reported_by"), context))
        return pastoralDenied(table);
    // A missing severity passes here, but such a case can later only be dismissed, since a
    // sanction needs "major" or "severe".
    const auto severity = pastoralText(row, "severity");
    if (severity && *severity != "minor" && *severity != "major" && *severity != "severe")
        return pastoralBroken(table, "severity");
    if (blank(pastoralText(row, "description")))
        return pastoralBroken(table, "description");
    return std::nullopt;
}

// One step of an open case: dismissed by whoever handles cases, or sanctioned by leadership when it is heavy.
std::optional<Policy::Refusal> refusedCaseStep(
    const StoredRow& row, const RowTexts& written, const AccessContext& context)
{
    const std::string table = "disciplinary_action";
    // A stored null status is treated as an open case.
    const std::string status = pastoralText(row.values, "status").value_or("reported");
    if (status != "reported")
        return Policy::Refusal {"23514", "disciplinary_status:" + status, {}};
    const auto school = pastoralText(row.values, "school_id");
    // The status after the write: the written one if it changes, else the stored one. Writing null
    // over "reported" gives an empty text here, which ends as a broken status check.
    const std::string next = row.changed.count("status") ? pastoralText(written, "status").value_or("") : status;
    if (next == "dismissed") {
        // Any other changed column refuses the dismissal, even for a role that may dismiss.
        if (!onlyChanges(row.changed, {"status"}) || !pastoralHolds(context, school, caseHandlers()))
            return pastoralDenied(table);
        return std::nullopt;
    }
    if (next != "sanctioned")
        return next == "reported" ? pastoralDenied(table) : pastoralBroken(table, "status");
    // Severity is taken from the stored row. Raising a "minor" case to "severe" in the same write
    // does not help: the stored value is still "minor", and severity is not among the columns a
    // sanction may change.
    const auto severity = pastoralText(row.values, "severity");
    if (!pastoralHolds(context, school, caseLeaders()) || (severity != "major" && severity != "severe")
        || !onlyChanges(row.changed, {"status", "sanction", "sanctioned_by", "sanctioned_at"}))
        return pastoralDenied(table);
    // Gives the value the row will hold after the write. A written null wins over the stored
    // value, so clearing the sanction text while sanctioning is caught below.
    const auto merged = [&](const std::string& column) {
        return written.count(column) ? pastoralText(written, column) : pastoralText(row.values, column);
    };
    if (!namesCallerOrNobody(merged("sanctioned_by"), context))
        return pastoralDenied(table);
    if (blank(merged("sanction")))
        return pastoralBroken(table, "sanction");
    return std::nullopt;
}

// Checks a new note only; role and writer come before the values, so a caller without the role
// learns nothing about which value was wrong.
std::optional<Policy::Refusal> refusedNote(const RowTexts& row, const AccessContext& context)
{
    static const std::set<std::string> categories = {"academic", "behavioral", "social", "health", "family", "other"};
    const std::string table = "wellbeing_note";
    if (!pastoralHolds(context, pastoralText(row, "school_id"), {"guidance_counselor"})
        || !namesCallerOrNobody(pastoralText(row, "counselor_person_id"), context))
        return pastoralDenied(table);
    // A missing category passes; one that is given must be in the list.
    if (const auto category = pastoralText(row, "category"); category && !categories.count(*category))
        return pastoralBroken(table, "category");
    if (blank(pastoralText(row, "note")))
        return pastoralBroken(table, "note");
    return std::nullopt;
}

} // namespace

std::optional<std::vector<AccessTerm>> pastoralRules(const std::string& table)
{
    using Kind = AccessTerm::Kind;
    if (table == "disciplinary_action") {
        // No term here carries delete access, for cases or for notes.
        return std::vector {pastoralTerm(Kind::staffSchool, "school_id", readAccess),
            pastoralTerm(Kind::linkedStudent, "student_id", readAccess),
            pastoralTerm(Kind::roleSchool, "school_id", insertAccess | updateAccess, caseHandlers())};
    }
    if (table == "wellbeing_note") {
        // Update access lets a repeated upload of a note get as far as the row check, which passes
        // equal values and refuses real changes.
        return std::vector {pastoralTerm(
            Kind::roleSchool, "school_id", readAccess | insertAccess | updateAccess, {"guidance_counselor"})};
    }
    return std::nullopt;
}

std::optional<Policy::Refusal> refusedPastoralWrite(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const WrittenValues& values, const AccessContext& context, bool inserting)
{
    const bool isCase = table.name == "disciplinary_action";
    if ((!isCase && table.name != "wellbeing_note") || context.platformWriter())
        return std::nullopt;
    const RowTexts written = textsOf(values);
    // Row ids are not used for an insert; columns left out of the write are judged as null.
    if (inserting)
        return isCase ? refusedCaseReport(written, context) : refusedNote(written, context);
    // The first refused row refuses the whole write, so later rows are not looked at.
    for (const auto rowid : rowids) {
        // A case step needs school, status and severity even when the write does not mention them;
        // a note needs only a column to read, as any change to it is refused.
        const auto row = storedRow(connection, table.name, rowid, written,
            isCase ? std::vector<std::string> {"school_id", "status", "severity"}
                   : std::vector<std::string> {"school_id"});
        // Rows that are gone or would not change are passed over, so sending a finished step again
        // does not meet the closed case refusal.
        if (!row || row->changed.empty())
            continue;
        if (!isCase)
            return pastoralDenied(table.name);
        if (auto refusal = refusedCaseStep(*row, written, context))
            return refusal;
    }
    return std::nullopt;
}

} // namespace quillora::backend
