/*
 * Decides who reaches the fee tables and which fee writes are refused. feeRules puts each table's
 * terms together from small builders: roles in the row's school, the pupil's family, and links
 * that follow an id to the table where the inner term applies. refusedFeeWrite judges the values
 * of a write against the caller and the stored payments and charges. stampAuditActor works on a
 * stored row, so it comes after the insert of the audit entry.
 */
#include "policy/fee_rules.h"

#include "catalog/catalog.h"
#include "db/database.h"

#include <algorithm>

namespace quillora::backend {

namespace {

using Kind = AccessTerm::Kind;

AccessTerm roles(std::vector<std::string> names, unsigned access)
{
    AccessTerm term;
    term.kind = Kind::roleSchool;
    term.column = "school_id";
    term.access = access;
    term.roles = std::move(names);
    return term;
}

AccessTerm financeReaders()
{
    return roles({"principal", "vice_principal", "accountant", "proprietor"}, readAccess);
}

// The vice principal is among the finance readers but not here, and so reads fees without
// collecting them.
AccessTerm collectors(unsigned access)
{
    return roles({"principal", "accountant", "proprietor"}, access);
}

// `column` is where the row keeps the pupil's id: "student_id" on a charge or a payment, "id" when
// the row is the pupil.
AccessTerm family(const std::string& column)
{
    AccessTerm term;
    term.kind = Kind::linkedStudent;
    term.column = column;
    term.access = readAccess;
    return term;
}

// Via: `column` points at a row of `table` that `inner` reaches. Referenced by: a row of `table` whose `column`
// points at this row is reached by `inner`.
AccessTerm linked(Kind kind, const std::string& column, const std::string& table, const AccessTerm& inner)
{
    AccessTerm term;
    term.kind = kind;
    (kind == Kind::via ? term.column : term.targetColumn) = column;
    term.table = table;
    // The link grants what its inner term grants, so a reading term stays a reading term when
    // wrapped.
    term.access = inner.access;
    // The inner term is copied, since callers pass temporaries that end with the call.
    term.inner = std::make_shared<AccessTerm>(inner);
    return term;
}

// A fee's target classes follow the fee: its school's finance roles read them, its collectors write them.
AccessTerm ofFee(const AccessTerm& inner)
{
    return linked(Kind::via, "fee_structure_id", "fee_structure", inner);
}

// An allocation reaches a family through the charge it pays.
AccessTerm familyOfCharge()
{
    return linked(Kind::via, "charge_id", "student_fee_charge", family("student_id"));
}

// The published fees of the schools of the caller's children (or of the caller's own pupil record): what the
// family is billed for. A school's unpublished fees and every other school's stay the school's own.
AccessTerm familyFees()
{
    // Read it from the inside out: the family reaches its pupil, the pupil's `school_id` points at
    // the school, and the fee's `school_id` points at that same school.
    AccessTerm term
        = linked(Kind::via, "school_id", "school", linked(Kind::referencedBy, "school_id", "student", family("id")));
    // The condition sits on the outer term because `is_published` belongs to the fee. It stays
    // there when ofFee wraps this term for the target classes.
    term.when.emplace_back("is_published", std::string("1"));
    return term;
}

// An empty answer means the column is not written, which is kept apart from a written NULL.
std::optional<SqlValue> given(
    const std::vector<std::pair<const ColumnDef*, SqlValue>>& values, const std::string& column)
{
    const auto found
        = std::find_if(values.begin(), values.end(), [&](const auto& value) { return value.first->name == column; });
    return found == values.end() ? std::nullopt : std::optional<SqlValue>(found->second);
}

Policy::Refusal broken(const std::string& table, const std::string& column)
{
    return {"23514",
        "new row for relation \"" + table + "\" violates check constraint \"" + table + "_" + column + "_check\"", {}};
}

Policy::Refusal notTheCaller(const std::string& table)
{
    return {"42501", "permission denied for table " + table, {}};
}

// A person column names one of the caller's persons, or nobody.
bool namesCallerOrNobody(const std::optional<SqlValue>& value, const AccessContext& context)
{
    // An update that leaves the column alone is not held to it.
    if (!value)
        return true;
    const auto person = sqlText(*value);
    return !person || context.personIds.count(*person) > 0;
}

} // namespace

std::optional<Policy::Refusal> refusedFeeWrite(Connection& connection, const TableDef& table,
    const std::vector<std::pair<const ColumnDef*, SqlValue>>& values, const AccessContext& context, bool inserting)
{
    const std::string& name = table.name;
    if (context.platformWriter())
        return std::nullopt;
    if (name == "payment" && !namesCallerOrNobody(given(values, "recorded_by"), context))
        return notTheCaller(name);
    if (name == "student_fee_exemption"
        && !(namesCallerOrNobody(given(values, "granted_by"), context)
            && namesCallerOrNobody(given(values, "revoked_by"), context)))
        return notTheCaller(name);
    if (name == "payment_allocation" && inserting) {
        const auto payment = sqlText(given(values, "payment_id").value_or(SqlValue()));
        const auto charge = sqlText(given(values, "charge_id").value_or(SqlValue()));
        // The payment and the charge must be of the same pupil: a payment for one child cannot be
        // allocated to a sibling's charge. An id that matches no stored row is refused too, so
        // both rows have to exist before the allocation.
        if (payment && charge
            && !connection.scalar("SELECT 1 FROM payment p JOIN student_fee_charge c ON c.student_id = p.student_id "
                                  "WHERE p.id = ?1 AND c.id = ?2",
                {SqlValue(*payment), SqlValue(*charge)}))
            return broken(name, "charge_id");
    }
    if (name == "audit_log" && inserting && sqlText(given(values, "entity").value_or(SqlValue())) == "payment") {
        const auto entity = sqlText(given(values, "entity_id").value_or(SqlValue()));
        const auto school = sqlText(given(values, "school_id").value_or(SqlValue()));
        // Unlike the allocation above, a missing id is refused outright. The payment must already
        // be stored under the school the entry names, so it has to be written before its audit
        // entry.
        if (!entity || !school
            || !connection.scalar(
                "SELECT 1 FROM payment WHERE id = ?1 AND school_id = ?2", {SqlValue(*entity), SqlValue(*school)}))
            return notTheCaller(name);
    }
    return std::nullopt;
}

void stampAuditActor(Connection& connection, const std::string& table, std::int64_t rowid, const AccessContext& context)
{
    // Without a signed-in account there is nothing to stamp, and the row keeps what it holds.
    if (table != "audit_log" || context.uid.empty())
        return;
    // This replaces whatever `actor_auth_uid` the write itself carried.
    connection.prepare("UPDATE audit_log SET actor_auth_uid = ?1 WHERE rowid = ?2")
        .bindAll({SqlValue(context.uid), SqlValue(rowid)})
        .run();
}

std::optional<std::vector<AccessTerm>> feeRules(const std::string& table)
{
    if (table == "fee_structure")
        return std::vector {financeReaders(), collectors(writeAccess), familyFees()};
    if (table == "fee_target")
        return std::vector {ofFee(financeReaders()), ofFee(collectors(writeAccess)), ofFee(familyFees())};
    if (table == "student_fee_charge" || table == "payment")
        return std::vector {financeReaders(), collectors(writeAccess), family("student_id")};
    if (table == "payment_allocation")
        return std::vector {financeReaders(), collectors(writeAccess), familyOfCharge()};
    // The proprietor reads exemptions but does not write them, unlike charges and payments, so the
    // collectors' term is not used here.
    if (table == "student_fee_exemption")
        return std::vector {financeReaders(), roles({"principal", "accountant"}, writeAccess), family("student_id")};
    return std::nullopt;
}

bool insertedOnlyIfAbsent(const std::string& table)
{
    return table == "student_fee_charge";
}

} // namespace quillora::backend
