// restore_deleted: a school's leadership puts rows of its recycle bin back.
#include "catalog/catalog.h"
#include "db/database.h"
#include "policy/column_domains.h"
#include "policy/policy.h"
#include "policy/service_rights.h"
#include "policy/write_checks.h"
#include "rest/pg_error.h"
#include "rest/sql_params.h"
#include "rest/values.h"
#include "rpc/rpc_registry.h"
#include "service/codes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <set>

namespace quillora::backend {

namespace {

// The tables whose kept rows may come back, parents before the rows that point at them. A stored table name
// outside this list is never put into SQL.
const std::vector<std::string>& restorableTables()
{
    static const std::vector<std::string> tables
        = {"level", "sub_class", "department", "subject", "subject_group", "subject_group_subject",
            "subject_group_level", "sequence", "sequence_window", "subject_offering", "teacher_subject",
            "timetable_slot", "student", "assessment", "mark", "fee_structure", "fee_target", "report_card_template",
            "report_card_template_assignment", "library_material", "staff_employment", "role_assignment"};
    return tables;
}

// More copies than this in one call are refused as a whole.
constexpr qsizetype mostIds = 5000;

struct KeptCopy {
    std::string recordId;
    std::size_t order = 0; // position of its table in restorableTables()
    const TableDef* table = nullptr;
    std::string school;
    QJsonObject row;
};

using write_checks::valueText;

// The copy of `recordId` when the caller leads its school, it is not back yet and its table may come back.
std::optional<KeptCopy> keptCopy(RpcCall& call, const std::string& recordId)
{
    Statement statement = call.connection.prepare(
        "SELECT school_id, table_name, row_data FROM deleted_record WHERE id = ?1 AND restored_at IS NULL");
    statement.bind(1, recordId);
    if (!statement.step() || statement.isNull(0) || statement.isNull(1) || statement.isNull(2))
        return std::nullopt;
    KeptCopy copy;
    copy.recordId = recordId;
    copy.school = statement.text(0);
    const std::string tableName = statement.text(1);
    const QJsonDocument row = QJsonDocument::fromJson(QByteArray::fromStdString(statement.text(2)));
    if (!call.access.leaderSchools.count(copy.school) || !row.isObject())
        return std::nullopt;
    const auto& tables = restorableTables();
    const auto found = std::find(tables.begin(), tables.end(), tableName);
    if (found == tables.end())
        return std::nullopt;
    copy.order = std::size_t(found - tables.begin());
    copy.table = call.catalog.table(*found);
    copy.row = row.object();
    if (!copy.table || !copy.row.value(QLatin1String("id")).isString())
        return std::nullopt;
    return copy;
}

// Puts one copy back as the caller's own insert would be checked: the row must be one the caller may insert,
// of the copy's own school, naming only rows that are there (a parent deleted for good, or not restored yet,
// fails it), under an id nothing has taken since.
bool restore(RpcCall& call, const KeptCopy& copy)
{
    const TableDef& table = *copy.table;
    const std::string id = copy.row.value(QLatin1String("id")).toString().toStdString();
    if (call.connection.scalar("SELECT 1 FROM " + quoted(table.name) + " WHERE id = ?1", {id}))
        return false;
    // A sign-in code handed out again since the row was deleted stays with its new holder: the row comes back
    // with a fresh one.
    const std::string codeColumn = table.name == "staff_employment" ? "staff_code"
        : table.name == "student"                                   ? "student_code"
                                                                    : "";
    const QJsonValue storedCode
        = codeColumn.empty() ? QJsonValue() : copy.row.value(QString::fromStdString(codeColumn));
    const bool newCode = storedCode.isString() && signInCodeInUse(call.connection, storedCode.toString().toStdString());
    std::vector<std::pair<const ColumnDef*, SqlValue>> values;
    Policy::RowValues proposed;
    std::vector<std::string> columns;
    try {
        for (const auto& column : table.columns) {
            const QJsonValue value = copy.row.value(QString::fromStdString(column.name));
            if (value.isUndefined() || (newCode && column.name == codeColumn))
                continue;
            values.emplace_back(&column, bodyValue(column, value));
            proposed[column.name] = sqlText(values.back().second);
            columns.push_back(column.name);
        }
    } catch (const PgError&) {
        return false;
    }
    if (table.column("school_id") && proposed["school_id"] != copy.school)
        return false;
    for (const auto& [column, value] : values) {
        if (column_domains::refusedValue(table.name, column->name, value))
            return false;
    }
    if (call.policy.refusedReference(call.connection, table, proposed, columns, call.access))
        return false;
    SqlParams params;
    const std::string select = proposedRow(table, values, params);
    const std::string allowed = call.policy.predicate(table, "t0", insertAccess, call.access, params);
    const auto verdict = call.connection.scalar(
        "SELECT coalesce(" + allowed + ", FALSE) FROM (" + select + ") AS t0", params.values());
    if (!verdict || !std::holds_alternative<std::int64_t>(*verdict) || std::get<std::int64_t>(*verdict) == 0)
        return false;
    SqlParams insert;
    std::string names;
    std::string placeholders;
    for (const auto& [column, value] : values) {
        names += (names.empty() ? "" : ", ") + quoted(column->name);
        placeholders += (placeholders.empty() ? "" : ", ") + insert.add(value);
    }
    try {
        Statement inserted = call.connection.prepare(
            "INSERT INTO " + quoted(table.name) + " (" + names + ") VALUES (" + placeholders + ") RETURNING rowid");
        inserted.bindAll(insert.values());
        inserted.step();
        const std::int64_t rowid = inserted.integer(0);
        // A copy that no longer fits the rows it names (a mark of no sheet, an allocation beyond its payment)
        // stays in the bin.
        if (column_domains::refusedRows(call.connection, table.name, {rowid})) {
            call.connection.prepare("DELETE FROM " + quoted(table.name) + " WHERE rowid = ?1").bind(1, rowid).run();
            return false;
        }
        assignRowCode(call.connection, table.name, rowid);
    } catch (const SqlError& error) {
        if (error.fault() == SqlFault::busy)
            throw; // lost a conflict: the store starts the write again
        return false;
    }
    call.connection
        .prepare("UPDATE deleted_record SET restored_at = strftime('%Y-%m-%dT%H:%M:%f+00:00', 'now') WHERE id = ?1")
        .bind(1, copy.recordId)
        .run();
    return true;
}

// Answers {"restored": n, "failed": m} over the distinct ids given. Ids the caller may not see (another school's,
// unknown, already restored) count as failed, so the answer tells nothing of them. A copy whose parent comes
// back in the same call is tried again after it.
RpcResult restoreDeleted(RpcCall& call)
{
    if (!call.caller.signedIn() || !rights::restoresDeleted(call.access))
        throw PgError("42501", "permission denied for function restore_deleted");
    const QJsonValue given = call.arguments.value(QLatin1String("p_ids"));
    if (!given.isArray())
        throw PgError("22023", "p_ids must be a list of ids");
    const QJsonArray list = given.toArray();
    if (list.size() > mostIds)
        throw PgError("54000", "too many ids in one call");
    std::set<std::string> ids;
    for (const QJsonValue& value : list) {
        if (!value.isString())
            throw PgError("22P02", "invalid input syntax for type uuid: " + compactJson(value));
        ids.insert(value.toString().toStdString());
    }
    std::vector<KeptCopy> pending;
    for (const auto& id : ids) {
        if (auto copy = keptCopy(call, id))
            pending.push_back(std::move(*copy));
    }
    std::stable_sort(
        pending.begin(), pending.end(), [](const KeptCopy& a, const KeptCopy& b) { return a.order < b.order; });
    std::int64_t restored = 0;
    for (bool progress = true; progress && !pending.empty();) {
        progress = false;
        std::vector<KeptCopy> left;
        for (auto& copy : pending) {
            if (restore(call, copy)) {
                ++restored;
                progress = true;
            } else {
                left.push_back(std::move(copy));
            }
        }
        pending = std::move(left);
    }
    QJsonObject answer;
    answer.insert(QLatin1String("restored"), qint64(restored));
    answer.insert(QLatin1String("failed"), qint64(ids.size()) - qint64(restored));
    return QJsonValue(answer);
}

} // namespace

void registerRestoreProcedures(RpcRegistry& registry)
{
    registry.add({"restore_deleted", {"p_ids"}, {"p_ids"}, true, &restoreDeleted});
}

} // namespace quillora::backend
