#include "policy/fee_rules.h"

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

AccessTerm collectors(unsigned access)
{
    return roles({"principal", "accountant", "proprietor"}, access);
}

AccessTerm family(const std::string& column)
{
    AccessTerm term;
    term.kind = Kind::linkedStudent;
    term.column = column;
    term.access = readAccess;
    return term;
}

// A fee's target classes follow the fee: its school's finance roles read them, its collectors write them.
AccessTerm ofFee(const AccessTerm& inner)
{
    AccessTerm term;
    term.kind = Kind::via;
    term.column = "fee_structure_id";
    term.table = "fee_structure";
    term.access = inner.access;
    term.inner = std::make_shared<AccessTerm>(inner);
    return term;
}

// An allocation reaches a family through the charge it pays.
AccessTerm familyOfCharge()
{
    AccessTerm term;
    term.kind = Kind::via;
    term.column = "charge_id";
    term.table = "student_fee_charge";
    term.access = readAccess;
    term.inner = std::make_shared<AccessTerm>(family("student_id"));
    return term;
}

} // namespace

std::optional<std::vector<AccessTerm>> feeRules(const std::string& table)
{
    if (table == "fee_structure")
        return std::vector {financeReaders(), collectors(writeAccess)};
    if (table == "fee_target")
        return std::vector {ofFee(financeReaders()), ofFee(collectors(writeAccess))};
    if (table == "student_fee_charge" || table == "payment")
        return std::vector {financeReaders(), collectors(writeAccess), family("student_id")};
    if (table == "payment_allocation")
        return std::vector {financeReaders(), collectors(writeAccess), familyOfCharge()};
    if (table == "student_fee_exemption")
        return std::vector {financeReaders(), roles({"principal", "accountant"}, writeAccess), family("student_id")};
    return std::nullopt;
}

bool insertedOnlyIfAbsent(const std::string& table)
{
    return table == "student_fee_charge";
}

} // namespace quillora::backend
