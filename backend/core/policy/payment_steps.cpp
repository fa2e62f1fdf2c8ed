// The staff payment workflow as the server holds every writer to it.
#include "catalog/catalog.h"
#include "db/database.h"
#include "policy/policy.h"
#include "quillora_domain/staff/staff_payment_steps.h"

#include <QStringList>

#include <algorithm>
#include <set>

namespace quillora::backend {

namespace {

namespace steps = domain::staff;

// Changes to these columns are ignored when an update is judged, so a write that only raises the
// version passes for any caller.
const std::set<std::string>& bookkeepingColumns()
{
    static const std::set<std::string> columns = {"created_at", "updated_at", "last_synced_at", "version"};
    return columns;
}

// What each step sets besides the status.
const std::set<std::string>& decisionColumns()
{
    static const std::set<std::string> columns = {"approved_by", "approved_at"};
    return columns;
}

// The columns that may change together with a move to "paid".
const std::set<std::string>& paymentColumns()
{
    static const std::set<std::string> columns = {"method", "reference", "paid_by", "paid_at"};
    return columns;
}

bool isNull(const SqlValue& value)
{
    return std::holds_alternative<std::monostate>(value);
}

// Integers are turned into digits so that an id or code compares as text; null and real values
// give nothing.
std::optional<std::string> textOf(const SqlValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return std::to_string(*integer);
    return std::nullopt;
}

// Numbers compare by value, whether they came as integers or reals.
bool sameValue(const SqlValue& a, const SqlValue& b)
{
    // An integer 5000 and a real 5000.0 both become 5000 and are equal, so an amount sent back in
    // the other form is no change. If either side is not a number, the values are compared as they
    // stand, and a text "5000" differs from the integer 5000.
    const auto number = [](const SqlValue& value) -> std::optional<double> {
        if (const auto* integer = std::get_if<std::int64_t>(&value))
            return double(*integer);
        if (const auto* real = std::get_if<double>(&value))
            return *real;
        return std::nullopt;
    };
    if (const auto x = number(a), y = number(b); x && y)
        return *x == *y;
    return a == b;
}

// The caller's role codes at the school, in the list form the domain rules take; empty when the
// school is missing or the caller has no roles there.
QStringList rolesIn(const AccessContext& context, const std::optional<std::string>& school)
{
    QStringList codes;
    if (!school)
        return codes;
    if (const auto found = context.schoolRoles.find(*school); found != context.schoolRoles.end())
        for (const auto& role : found->second)
            codes << QString::fromStdString(role);
    return codes;
}

Policy::Refusal notPermitted()
{
    return {"42501", "permission denied for table staff_payment"};
}

// Who took a step is the caller: a person column names one of the caller's persons, or nobody.
bool namesCallerOrNobody(const SqlValue& value, const AccessContext& context)
{
    const auto person = textOf(value);
    // A value that is neither null nor readable as text, such as a real, is refused and not taken
    // for nobody.
    return isNull(value) || (person && context.personIds.count(*person));
}

} // namespace

// An insert is judged from its values alone. An update is judged row by row: read what is stored,
// find what really changes, ask the domain rule about the status move, then hold every changed
// column to that step. The first refusal ends the check for the whole write.
std::optional<Policy::Refusal> Policy::refusedPaymentWrite(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    const AccessContext& context, bool inserting) const
{
    if (table.name != "staff_payment" || context.platformWriter())
        return std::nullopt;
    // An empty result means the column is not part of the write, while a written null comes back
    // as a value. The inserts below fold both into null; the update below keeps them apart, so a
    // written null status replaces the stored one.
    const auto given = [&](const std::string& name) -> std::optional<SqlValue> {
        const auto found
            = std::find_if(values.begin(), values.end(), [&](const auto& value) { return value.first->name == name; });
        return found == values.end() ? std::nullopt : std::optional<SqlValue>(found->second);
    };
    if (inserting) {
        const SqlValue school = given("school_id").value_or(SqlValue());
        const SqlValue status = given("status").value_or(SqlValue());
        const auto statusText = textOf(status);
        // A new payment has no earlier status, so the rule is asked for a step from nothing. A
        // missing status is refused without asking.
        if (!statusText
            || steps::paymentStep(rolesIn(context, textOf(school)), std::nullopt, QString::fromStdString(*statusText))
                != steps::PaymentStep::allowed)
            return notPermitted();
        // A new payment may not arrive already decided or paid, whoever writes it.
        for (const auto& column : decisionColumns())
            if (!isNull(given(column).value_or(SqlValue())))
                return notPermitted();
        for (const auto& column : paymentColumns())
            if (!isNull(given(column).value_or(SqlValue())))
                return notPermitted();
        // The requester may be left out, but may not be somebody else.
        if (!namesCallerOrNobody(given("requested_by").value_or(SqlValue()), context))
            return notPermitted();
        if (isNull(given("amount").value_or(SqlValue())))
            return Refusal {"23502",
                "null value in column \"amount\" of relation \"staff_payment\" violates "
                "not-null constraint"};
        return std::nullopt;
    }
    for (const auto rowid : rowids) {
        std::map<std::string, SqlValue> present;
        {
            std::string list;
            for (const auto& [column, value] : values)
                list += (list.empty() ? "" : ", ") + quoted(column->name);
            // School and status always come first, so the written columns start at result index 2.
            // A write of amount and status reads school_id, status, amount, status, and the last
            // two land at 2 and 3.
            Statement statement = connection.prepare("SELECT school_id, status" + (list.empty() ? "" : ", " + list)
                + " FROM staff_payment WHERE rowid = ?1");
            statement.bind(1, rowid);
            // A row that no longer exists has nothing to protect and is skipped.
            if (!statement.step())
                continue;
            present["school_id"] = statement.value(0);
            present["status"] = statement.value(1);
            for (std::size_t i = 0; i < values.size(); ++i)
                present[values[i].first->name] = statement.value(int(i) + 2);
        }
        std::set<std::string> changed;
        // Comparing with the stored values lets the same upload pass a second time: nothing
        // differs, so the row is skipped before roles or status are looked at.
        for (const auto& [column, value] : values)
            if (!sameValue(present[column->name], value))
                changed.insert(column->name);
        for (const auto& column : bookkeepingColumns())
            changed.erase(column);
        if (changed.empty())
            continue;
        // The roles are those at the stored school, so writing another school_id cannot borrow the
        // caller's roles from there.
        const QStringList roles = rolesIn(context, textOf(present["school_id"]));
        if (!steps::mayRequestStaffPayment(roles))
            return notPermitted();
        const std::optional<std::string> from = textOf(present["status"]);
        // Without a status in the write, the target is the stored one; a null target is refused.
        const SqlValue toValue = given("status").value_or(present["status"]);
        const std::optional<std::string> to = textOf(toValue);
        if (!to)
            return notPermitted();
        // Stays empty when the status does not change, and the loop below then refuses any changed
        // column. An amount, for example, cannot be edited on its own once the payment exists.
        std::set<std::string> allowed;
        if (changed.count("status")) {
            switch (steps::paymentStep(roles, from ? std::optional(QString::fromStdString(*from)) : std::nullopt,
                QString::fromStdString(*to))) {
            case steps::PaymentStep::notPermitted:
                return notPermitted();
            case steps::PaymentStep::wrongStatus:
                // The message carries the stored status, so the writer can see what the payment
                // has become since they read it.
                return Refusal {"23514", "payment_status:" + from.value_or(std::string()),
                    "The payment is " + from.value_or(std::string("without a status")) + " now; it cannot become " + *to
                        + "."};
            case steps::PaymentStep::allowed:
                break;
            }
            // Each step opens only its own columns. Moving to "paid" while also changing
            // approved_by is refused, and so is setting paid_at along with any other status.
            allowed = *to == "paid" ? paymentColumns() : decisionColumns();
            allowed.insert("status");
        }
        for (const auto& column : changed)
            if (!allowed.count(column))
                return notPermitted();
        // Reading the written value without a check is sound because a changed column is by
        // construction one of the written ones.
        for (const char* person : {"approved_by", "paid_by"})
            if (changed.count(person) && !namesCallerOrNobody(*given(person), context))
                return notPermitted();
    }
    return std::nullopt;
}

} // namespace quillora::backend
