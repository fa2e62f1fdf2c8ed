/*
 * Makes a row that records who acted carry a person of the caller. fillActingPerson asks
 * actingColumnsOf which columns this write must hold, looks for the one school of the rows, then
 * for the caller's person in that school. Each column is then checked if it was given, filled if
 * it was not, or the write is refused. The values are changed in place, so the row has to be
 * written from them afterwards.
 */
#include "policy/acting_person_rules.h"

#include "catalog/catalog.h"

#include <QDateTime>

#include <algorithm>
#include <set>
#include <string>

namespace quillora::backend {

namespace {

using RowValues = std::vector<std::pair<const ColumnDef*, SqlValue>>;

// The columns naming who acted that this write must hold, with the time column filled beside a signer.
struct ActingColumns {
    // Left empty when the write records no actor, which lets fillActingPerson return before it
    // runs a query.
    std::vector<std::string> persons;
    std::string time;
};

// A null pointer means the column is not written at all; a written NULL comes back as a value
// holding monostate. The pointer leads into `values`, so it must not be used after setActingValue
// has added an entry.
const SqlValue* actingValueOf(const RowValues& values, const std::string& column)
{
    const auto found
        = std::find_if(values.begin(), values.end(), [&](const auto& value) { return value.first->name == column; });
    return found == values.end() ? nullptr : &found->second;
}

// An absent column, a NULL and a value that is not text give the same empty answer, so comparing
// it with a literal is simply false for them.
std::optional<std::string> actingTextOf(const RowValues& values, const std::string& column)
{
    const SqlValue* value = actingValueOf(values, column);
    if (!value)
        return std::nullopt;
    if (const auto* text = std::get_if<std::string>(value))
        return *text;
    return std::nullopt;
}

ActingColumns actingColumnsOf(const std::string& table, const RowValues& values, bool inserting)
{
    ActingColumns columns;
    if (table == "payment" && inserting)
        columns.persons.push_back("recorded_by");
    if (table == "student_fee_exemption") {
        if (inserting)
            columns.persons.push_back("granted_by");
        // Only a revocation time that is set asks for a revoker; writing NULL to `revoked_at` does
        // not.
        if (const SqlValue* revoked = actingValueOf(values, "revoked_at");
            revoked && !std::holds_alternative<std::monostate>(*revoked))
            columns.persons.push_back("revoked_by");
    }
    if (table == "sequence_reopen" && inserting)
        columns.persons.push_back("reopened_by");
    if (table == "audit_log" && inserting && actingTextOf(values, "entity") == "payment")
        columns.persons.push_back("actor_person_id");
    if (table == "report_card") {
        const std::optional<std::string> status = actingTextOf(values, "status");
        // The step is the prefix of both columns: "vp_signed" gives "vp", hence `vp_signed_by` and
        // `vp_signed_at`. Any other status leaves it empty and asks for no signer. Inserts and
        // updates are treated alike.
        const std::string step = status == "vp_signed" ? "vp" : status == "signed" ? "principal" : "";
        if (!step.empty()) {
            columns.persons.push_back(step + "_signed_by");
            columns.time = step + "_signed_at";
        }
    }
    return columns;
}

// The one school of the written rows: given in the row, else held by every row changed; none when they differ.
std::optional<std::string> actingSchoolOf(
    Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids, const RowValues& values)
{
    if (const std::optional<std::string> given = actingTextOf(values, "school_id"))
        return given;
    std::set<std::string> schools;
    for (const std::int64_t rowid : rowids) {
        const auto school
            = connection.scalar("SELECT school_id FROM \"" + table.name + "\" WHERE rowid = ?1", {SqlValue(rowid)});
        const auto* text = school ? std::get_if<std::string>(&*school) : nullptr;
        // A row that is gone, or that has no school, leaves the whole write without a school.
        if (!text)
            return std::nullopt;
        schools.insert(*text);
    }
    // With no rowids the set is empty, so an insert that gives no `school_id` finds no school
    // here.
    return schools.size() == 1 ? std::optional(*schools.begin()) : std::nullopt;
}

std::optional<std::string> callersPersonIn(
    Connection& connection, const AccessContext& context, const std::string& school)
{
    // Only an active role in the school counts. The order makes the choice the same each time when
    // the account has several persons there.
    const auto person = connection.scalar("SELECT p.id FROM person p JOIN role_assignment ra ON ra.person_id = p.id "
                                          "WHERE p.auth_user_id = ?1 AND ra.school_id = ?2 AND ra.is_active = 1 "
                                          "ORDER BY p.id LIMIT 1",
        {SqlValue(context.uid), SqlValue(school)});
    const auto* text = person ? std::get_if<std::string>(&*person) : nullptr;
    return text ? std::optional(*text) : std::nullopt;
}

void setActingValue(const TableDef& table, RowValues& values, const std::string& column, SqlValue value)
{
    const auto found
        = std::find_if(values.begin(), values.end(), [&](const auto& entry) { return entry.first->name == column; });
    // An entry already present, such as a written NULL, is replaced so that the column does not
    // stand twice in the write.
    if (found != values.end())
        found->second = std::move(value);
    else if (const ColumnDef* def = table.column(column))
        values.emplace_back(def, std::move(value));
}

Policy::Refusal withoutItsPerson(const std::string& table)
{
    return {"42501", "permission denied for table " + table, "The row does not name who acted as the caller."};
}

} // namespace

std::optional<Policy::Refusal> fillActingPerson(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, RowValues& values, const AccessContext& context, bool inserting)
{
    if (context.platformWriter())
        return std::nullopt;
    const ActingColumns columns = actingColumnsOf(table.name, values, inserting);
    if (columns.persons.empty())
        return std::nullopt;
    const std::optional<std::string> school = actingSchoolOf(connection, table, rowids, values);
    const std::optional<std::string> person
        = school && !context.uid.empty() ? callersPersonIn(connection, context, *school) : std::nullopt;
    for (const std::string& column : columns.persons) {
        const SqlValue* given = actingValueOf(values, column);
        const bool named = given && !std::holds_alternative<std::monostate>(*given);
        if (named) {
            const auto* text = std::get_if<std::string>(given);
            // A given name may be any of the caller's persons and is kept as written, even when no
            // school was found for the rows.
            if (!text || !context.personIds.count(*text))
                return withoutItsPerson(table.name);
            continue;
        }
        // The lookup's failure matters only here, where a column has to be filled.
        if (!person)
            return withoutItsPerson(table.name);
        setActingValue(table, values, column, SqlValue(*person));
    }
    if (!columns.time.empty()) {
        const SqlValue* at = actingValueOf(values, columns.time);
        // A time that is filled reads like "T08:30:00.000Z" after its date, a form the timestamp
        // check of the column domains accepts.
        if (!at || std::holds_alternative<std::monostate>(*at))
            setActingValue(table, values, columns.time,
                SqlValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()));
    }
    return std::nullopt;
}

} // namespace quillora::backend
