/*
 * Proposes a year-end outcome from an average, converts outcomes to and from their stored names,
 * and checks whether a user's roles allow approval.
 */
#include "quillora_domain/promotion/promotion.h"

namespace quillora::domain::promotion {

namespace {

constexpr double kPromotionPassMark = 10.0;

// The position in this list is the enum's numeric value, cast both ways below, so a new outcome
// must take the same place in both.
const QStringList& names()
{
    static const QStringList list {QStringLiteral("promote"), QStringLiteral("repeat"), QStringLiteral("graduate")};
    return list;
}

} // namespace

QString outcomeName(PromotionOutcome outcome)
{
    return names().at(int(outcome));
}

std::optional<PromotionOutcome> outcomeNamed(const QString& name)
{
    const qsizetype index = names().indexOf(name);
    if (index < 0)
        return std::nullopt;
    return PromotionOutcome(index);
}

PromotionOutcome proposedOutcome(double average, bool terminalLevel)
{
    // This test comes first, so 9.9 on the last level gives repeat, not graduate; exactly 10.0
    // passes.
    if (average < kPromotionPassMark)
        return PromotionOutcome::repeat;
    return terminalLevel ? PromotionOutcome::graduate : PromotionOutcome::promote;
}

const QStringList& approverRoles()
{
    static const QStringList roles {QStringLiteral("principal"), QStringLiteral("proprietor")};
    return roles;
}

bool mayApprovePromotion(const QStringList& roles)
{
    // One approver role among several is enough; an empty list gives false.
    for (const QString& role : approverRoles()) {
        if (roles.contains(role))
            return true;
    }
    return false;
}

} // namespace quillora::domain::promotion
