/*
 * Says who may read or write promotion decisions, as a list of access terms, and which decisions
 * must be refused once written. Both functions answer nothing for a table other than kTable, so
 * they can be asked about a table of another kind. The refusal check finds the rows by rowid on
 * the given connection, so it has to run after the write and where that write is visible.
 */
#include "policy/promotion_rules.h"

#include "quillora_domain/promotion/promotion.h"

namespace quillora::backend {
namespace {

const std::string kTable = "promotion_decision";

AccessTerm term(AccessTerm::Kind kind, const std::string& column, unsigned access)
{
    AccessTerm made;
    made.kind = kind;
    made.column = column;
    made.access = access;
    return made;
}

} // namespace

std::optional<std::vector<AccessTerm>> promotionRules(const std::string& table)
{
    if (table != kTable)
        return std::nullopt;
    using Kind = AccessTerm::Kind;
    // Insert and update come from this term alone, and no term here grants deletion.
    AccessTerm approver = term(Kind::roleSchool, "school_id", insertAccess | updateAccess);
    for (const QString& role : domain::promotion::approverRoles())
        approver.roles.push_back(role.toStdString());
    return std::vector {term(Kind::staffSchool, "school_id", readAccess), approver,
        term(Kind::linkedStudent, "student_id", readAccess)};
}

std::optional<Policy::Refusal> refusedPromotionWrite(
    Connection& connection, const std::string& table, const std::vector<std::int64_t>& rowids)
{
    if (table != kTable)
        return std::nullopt;
    for (const std::int64_t rowid : rowids) {
        const auto outcome
            = connection.scalar("SELECT outcome FROM " + kTable + " WHERE rowid = ?1", {SqlValue(rowid)});
        const auto* name = outcome ? std::get_if<std::string>(&*outcome) : nullptr;
        // NULL and empty text both count as no outcome yet and pass.
        if (name && !name->empty() && !domain::promotion::outcomeNamed(QString::fromStdString(*name)))
            return Policy::Refusal {"23514", "promotion_outcome:" + *name, {}};
        // IS NOT DISTINCT FROM treats two NULLs as equal, so two decisions of one pupil that both
        // lack a year are twins. The written row is left out by its rowid, or it would count
        // itself.
        const auto twin = connection.scalar("SELECT COUNT(*) FROM " + kTable + " d JOIN " + kTable
                + " w ON w.rowid = ?1 WHERE d.rowid != w.rowid AND d.school_id IS NOT DISTINCT FROM w.school_id "
                  "AND d.student_id IS NOT DISTINCT FROM w.student_id AND d.academic_year_id IS NOT DISTINCT FROM "
                  "w.academic_year_id",
            {SqlValue(rowid)});
        const auto* count = twin ? std::get_if<std::int64_t>(&*twin) : nullptr;
        if (count && *count > 0)
            return Policy::Refusal {"23505", "one promotion decision per pupil and academic year", {}};
    }
    return std::nullopt;
}

} // namespace quillora::backend
