/*
 * Decides whether a write of table rows is refused, apart from the row rules. Each check takes the
 * written columns, the rowids touched or both, asks the policy or a subject's own rules, and
 * returns the first refusal it meets; an empty answer lets the write go on to the next check.
 * Several checks compare the write with what the rows hold in the database, so when they run
 * matters: refusedMove and refusedLeaderColumns need the rows as they were before an update,
 * refusedStoredRows needs them as written.
 */
#include "policy/write_checks.h"

#include "catalog/catalog.h"
#include "db/database.h"
#include "policy/column_domains.h"
#include "policy/lesson_note_rules.h"
#include "policy/lesson_register_rules.h"
#include "policy/library_rules.h"
#include "policy/marking_rules.h"
#include "policy/pastoral_rules.h"
#include "policy/promotion_rules.h"
#include "policy/report_card_rules.h"
#include "policy/scholarship_rules.h"

#include <algorithm>

namespace quillora::backend::write_checks {

std::optional<std::string> valueText(const SqlValue& value)
{
    return sqlText(value);
}

std::optional<Policy::Refusal> refusedColumns(const Policy& policy, const TableDef& table, const ColumnValues& values,
    const AccessContext& context, bool inserting)
{
    // Columns are judged in the order given, and the first that fails decides the answer. For each
    // one the privilege comes first, so a caller who may not write the column learns nothing about
    // which values it accepts.
    for (const auto& [column, value] : values) {
        if (!policy.mayWriteColumn(table, column->name, valueText(value), context, inserting))
            return Policy::Refusal {"42501", "permission denied for table " + table.name, {}};
        // The constraint name follows PostgreSQL's default pattern of table, column and "check": a
        // bad value in column status of table person names "person_status_check".
        if (!policy.acceptsValue(table, column->name, value))
            return Policy::Refusal {"23514",
                "new row for relation \"" + table.name + "\" violates check constraint \"" + table.name + "_"
                    + column->name + "_check\"",
                {}};
        if (auto refusal = column_domains::refusedValue(table.name, column->name, value))
            return refusal;
    }
    return std::nullopt;
}

std::optional<Policy::Refusal> refusedStoredRows(
    Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids)
{
    return column_domains::refusedRows(connection, table.name, rowids);
}

std::optional<Policy::Refusal> refusedMove(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const ColumnValues& values, const AccessContext& context)
{
    // Two levels of emptiness matter here: no value at all means that assessment_id is not being
    // written, while a value holding NULL means that the write clears it.
    std::optional<SqlValue> assessment;
    for (const auto& [column, value] : values) {
        if (column->name == "assessment_id")
            assessment = value;
    }
    if (auto refusal = column_domains::refusedAssessmentCleared(connection, table.name, rowids, assessment))
        return refusal;
    if (table.name != "assessment")
        return std::nullopt;
    // The assessment rules get only the written columns, as text. A column missing from the map is
    // left as it is; one present without text is being set to NULL.
    Policy::RowValues written;
    for (const auto& [column, value] : values)
        written[column->name] = valueText(value);
    if (const auto refusal = refusedAssessmentMove(connection, rowids, written, context))
        return Policy::Refusal {"42501", *refusal, {}};
    return std::nullopt;
}

std::optional<Policy::Refusal> refusedPay(const Policy& policy, Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const ColumnValues& values, const AccessContext& context, bool inserting)
{
    const auto& pay = Policy::payColumns(table.name);
    // Remembers a pay column that the write touches; when several are written, the last one is
    // named in the message. While it stays empty the write is no concern of this check, even if it
    // moves rows to another school.
    std::optional<std::string> payColumn;
    std::optional<std::string> newSchool;
    bool movesSchool = false;
    for (const auto& [column, value] : values) {
        const bool isPay = std::find(pay.begin(), pay.end(), column->name) != pay.end();
        // A new row with a NULL salary discloses and sets nothing, so it passes. On an update NULL
        // erases a stored salary and therefore counts as a change.
        if (isPay && !(inserting && std::holds_alternative<std::monostate>(value)))
            payColumn = column->name;
        if (column->name == "school_id") {
            movesSchool = true;
            newSchool = valueText(value);
        }
    }
    if (!payColumn)
        return std::nullopt;
    const Policy::Refusal refusal {
        "42501", "permission denied for column " + *payColumn + " of table " + table.name, {}};
    // The school being written is asked about first. An insert without school_id is asked with no
    // school, and an update that leaves school_id alone skips this step, since newSchool would
    // then be empty for a reason that says nothing about the rows.
    if ((inserting || movesSchool) && !policy.mayWritePay(newSchool, context))
        return refusal;
    // The stored school counts too. Moving a row from school 1 to school 2 while changing its
    // salary needs pay rights in 2, asked above, and in 1, asked here; without this loop, rights
    // in the new school would be enough to overwrite the old one's salary.
    for (const auto rowid : rowids) {
        const auto school = connection.scalar(
            "SELECT \"school_id\" FROM " + quoted(table.name) + " WHERE rowid = ?1", {SqlValue(rowid)});
        if (!policy.mayWritePay(school ? valueText(*school) : std::nullopt, context))
            return refusal;
    }
    return std::nullopt;
}

std::optional<Policy::Refusal> refusedWorkflowStep(const Policy& policy, Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const ColumnValues& values, const AccessContext& context, bool inserting)
{
    // The subjects' rules are asked in turn and the first refusal ends the search, so this order
    // decides which message a caller sees when more than one would refuse.
    if (auto refusal = policy.refusedPaymentWrite(connection, table, rowids, values, context, inserting))
        return refusal;
    // A report card moves along its workflow in the same way (policy/report_card_rules.h).
    if (auto refusal = refusedReportCardWrite(connection, table, rowids, values, context, inserting))
        return Policy::Refusal {refusal->code, refusal->message, {}};
    if (auto refusal = refusedLibraryWrite(connection, table.name, rowids, values, context, inserting))
        return refusal;
    if (auto refusal = refusedLessonNoteWrite(connection, table.name, values, context, inserting))
        return refusal;
    // A disciplinary case moves along its workflow too, and a wellbeing note is only ever written once
    // (policy/pastoral_rules.h).
    if (auto refusal = refusedPastoralWrite(connection, table, rowids, values, context, inserting))
        return refusal;
    // Scholarships' applications move along theirs, and only their publishers write scholarships
    // (policy/scholarship_rules.h).
    if (auto refusal = refusedScholarshipWrite(connection, table, rowids, values, context, inserting))
        return refusal;
    return std::nullopt;
}

std::optional<Policy::Refusal> refusedMarking(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const AccessContext& context)
{
    // Marking and register rules answer with a text only, so the permission code is added here;
    // promotion rules bring a complete refusal of their own. No written values are passed in, so
    // the rules can judge a change only from the rows as stored at the time of the call.
    if (const auto refusal = refusedMarkingWrite(connection, table.name, rowids, context))
        return Policy::Refusal {"42501", *refusal, {}};
    if (const auto refusal = refusedLessonRegisterWrite(connection, table.name, rowids, context))
        return Policy::Refusal {"42501", *refusal, {}};
    if (auto refusal = refusedPromotionWrite(connection, table.name, rowids))
        return refusal;
    return std::nullopt;
}

std::optional<Policy::Refusal> refusedLeaderColumns(const Policy& policy, Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const ColumnValues& values, const AccessContext& context)
{
    // A school's own row is identified by its id; rows of other tables name their school in
    // school_id.
    const std::string schoolColumn = table.name == "school" ? "id" : "school_id";
    for (const auto& [column, value] : values) {
        if (!Policy::leaderColumn(table.name, column->name))
            continue;
        // Runs over existing rows only: with no rowids, nothing is compared and nothing is
        // refused.
        for (const auto rowid : rowids) {
            const auto present = connection.scalar(
                "SELECT " + quoted(column->name) + " FROM " + quoted(table.name) + " WHERE rowid = ?1",
                {SqlValue(rowid)});
            // An unchanged value needs no leader, which lets a form send back every field it
            // loaded. The comparison is on SqlValue, so type counts as well as content: integer 1
            // and text "1" are different. A missing stored value equals a written NULL.
            if (present ? *present == value : std::holds_alternative<std::monostate>(value))
                continue;
            const auto school = connection.scalar(
                "SELECT " + quoted(schoolColumn) + " FROM " + quoted(table.name) + " WHERE rowid = ?1",
                {SqlValue(rowid)});
            if (!policy.leads(school ? valueText(*school) : std::nullopt, context))
                return Policy::Refusal {
                    "42501", "permission denied for column " + column->name + " of table " + table.name, {}};
        }
    }
    return std::nullopt;
}

} // namespace quillora::backend::write_checks
