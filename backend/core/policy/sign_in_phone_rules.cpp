/*
 * Refuses a write to a person that would pair a phone number with an account while that number
 * already signs in a different one. It works out the phone and account each row would have after
 * the write, taking unwritten columns from the database, and leaves the decision to
 * phoneSignsInAnotherAccount. It has to run before the write, because it compares with the phone
 * still stored.
 */
#include "policy/sign_in_phone_rules.h"

#include "catalog/catalog.h"
#include "service/login_lookup.h"

#include <algorithm>

namespace quillora::backend {

namespace {

// A missing row and a NULL column both come out as no text.
std::optional<std::string> textOf(const std::optional<SqlValue>& value)
{
    return value ? sqlText(*value) : std::nullopt;
}

} // namespace

std::optional<Policy::Refusal> refusedSignInPhoneWrite(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    bool inserting)
{
    if (table.name != "person")
        return std::nullopt;
    const auto find = [&](const char* column) {
        return std::find_if(
            values.begin(), values.end(), [&](const auto& value) { return value.first->name == column; });
    };
    const auto phone = find("phone");
    const auto account = find("auth_user_id");
    // Only these two columns can create a clash, so other edits of a person cost no query.
    if (phone == values.end() && account == values.end())
        return std::nullopt;
    const auto refusal = [] {
        return Policy::Refusal {
            "23505", "duplicate key value violates unique constraint \"person_phone_key\"", "phone_in_use"};
    };
    const auto taken = [&](const std::optional<std::string>& number, const std::optional<std::string>& user) {
        // Both halves are needed: a person without an account may share a phone, since nobody
        // signs in through that row.
        return number && user && phoneSignsInAnotherAccount(connection, *number, *user);
    };
    if (inserting) {
        const auto number = phone == values.end() ? std::nullopt : sqlText(phone->second);
        const auto user = account == values.end() ? std::nullopt : sqlText(account->second);
        return taken(number, user) ? std::optional(refusal()) : std::nullopt;
    }
    for (const auto rowid : rowids) {
        const auto number = phone != values.end()
            ? sqlText(phone->second)
            : textOf(connection.scalar("SELECT phone FROM person WHERE rowid = ?1", {SqlValue(rowid)}));
        const auto user = account != values.end()
            ? sqlText(account->second)
            : textOf(connection.scalar("SELECT auth_user_id FROM person WHERE rowid = ?1", {SqlValue(rowid)}));
        const auto present = textOf(connection.scalar("SELECT phone FROM person WHERE rowid = ?1", {SqlValue(rowid)}));
        // An unchanged phone is let through only when the account is not written; linking an
        // account to a row that already has a phone creates a new pairing and must be checked.
        if (present == number && account == values.end())
            continue; // the row keeps the phone it has
        if (taken(number, user))
            return refusal();
    }
    return std::nullopt;
}

} // namespace quillora::backend
