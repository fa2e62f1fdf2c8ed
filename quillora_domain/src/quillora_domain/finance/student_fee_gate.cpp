/*
 * Answers the fee-hold questions about one pupil from the data in the struct. blocking runs
 * FeeGate up to the pupil's latest period, and the amount, the periods and the name are all
 * derived from its list. Nothing is cached, so each call computes the list anew; pass the same
 * `now` to calls whose answers must agree.
 */
#include "quillora_domain/finance/student_fee_gate.h"

#include <algorithm>

namespace quillora::finance {

std::optional<PeriodKey> StudentFeeGate::latest() const
{
    std::optional<PeriodKey> latest;
    for (const ChargeRow& charge : charges) {
        if (charge.voided)
            continue;
        const PeriodKey key = PeriodKey::of(charge);
        if (!latest || key.compareTo(*latest) > 0)
            latest = key;
    }
    return latest;
}

QList<BlockingCharge> StudentFeeGate::blocking(const QDateTime& now) const
{
    const std::optional<PeriodKey> period = latest();
    // Without a charge that is not voided there is no period to compare with, and nothing to hold.
    if (!period)
        return {};
    return FeeGate::blockingCharges(allocations, now, charges, exemptions, graceDays, evidence, mode, *period);
}

bool StudentFeeGate::isWithholding(const QDateTime& now) const
{
    return !blocking(now).isEmpty();
}

qint64 StudentFeeGate::blockedAmount(const QDateTime& now) const
{
    qint64 total = 0;
    for (const BlockingCharge& charge : blocking(now))
        total += charge.openAmount;
    return total;
}

// Two blocking charges of one term give one entry. Granting an entry through with() lifts its
// charges, since FeeExemption::covers compares the same two fields.
QList<FeeExemption> StudentFeeGate::heldPeriods(const QDateTime& now) const
{
    QList<FeeExemption> periods;
    for (const BlockingCharge& held : blocking(now)) {
        const FeeExemption period {held.charge.academicYearId, held.charge.termId};
        const bool listed = std::any_of(periods.cbegin(), periods.cend(), [&period](const FeeExemption& other) {
            return other.academicYearId == period.academicYearId && other.termId == period.termId;
        });
        if (!listed)
            periods.append(period);
    }
    return periods;
}

// Works on a copy: this gate keeps its exemptions, so a caller can see the effect of a grant
// before making it.
StudentFeeGate StudentFeeGate::with(const FeeExemption& exemption) const
{
    StudentFeeGate lifted = *this;
    lifted.exemptions.append(exemption);
    return lifted;
}

std::optional<QString> StudentFeeGate::blockedPeriodName(const QDateTime& now) const
{
    const QList<BlockingCharge> held = blocking(now);
    // The list is oldest first, so front() decides alone: a year-level charge there gives no name
    // even when a term charge blocks as well.
    if (held.isEmpty() || !held.front().charge.termId)
        return std::nullopt;
    const auto name = termNames.constFind(*held.front().charge.termId);
    if (name == termNames.cend())
        return std::nullopt;
    return *name;
}

} // namespace quillora::finance
