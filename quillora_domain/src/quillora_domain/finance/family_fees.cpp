/*
 * Decides which fees reach a child. The constructor sorts the target rows into two sets once,
 * applies answers from those sets, and applying filters a list through it. totalOf adds up
 * whatever list it is given, so filtering has to come first.
 */
#include "quillora_domain/finance/family_fees.h"

namespace quillora::finance {

FeeApplicability::FeeApplicability(const QList<FamilyFeeTarget>& targets)
{
    for (const FamilyFeeTarget& target : targets) {
        m_targeted.insert(target.feeId);
        // A target without a class still marks its fee as targeted, so the fee is no longer for
        // everybody.
        if (target.subClassId)
            m_classTargets.insert({target.feeId, *target.subClassId});
    }
}

bool FeeApplicability::applies(const FamilyFee& fee, const ChildPlacement& child) const
{
    if (!fee.published || !fee.schoolId || fee.schoolId != child.schoolId)
        return false;
    const bool targeted = m_targeted.contains(fee.id);
    if (!fee.levelId && !targeted)
        return true;
    // Level and class are alternatives: a matching level is enough even when the targets name
    // other classes.
    if (fee.levelId == child.levelId)
        return true;
    return child.subClassId && m_classTargets.contains({fee.id, *child.subClassId});
}

QList<FamilyFee> FeeApplicability::applying(const QList<FamilyFee>& fees, const ChildPlacement& child) const
{
    QList<FamilyFee> result;
    for (const FamilyFee& fee : fees) {
        if (applies(fee, child))
            result.append(fee);
    }
    return result;
}

qint64 FeeApplicability::totalOf(const QList<FamilyFee>& fees)
{
    qint64 total = 0;
    for (const FamilyFee& fee : fees)
        total += fee.amount;
    return total;
}

} // namespace quillora::finance
