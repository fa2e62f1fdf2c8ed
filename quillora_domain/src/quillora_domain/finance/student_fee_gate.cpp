#include "quillora_domain/finance/student_fee_gate.h"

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

std::optional<QString> StudentFeeGate::blockedPeriodName(const QDateTime& now) const
{
    const QList<BlockingCharge> held = blocking(now);
    if (held.isEmpty() || !held.front().charge.termId)
        return std::nullopt;
    const auto name = termNames.constFind(*held.front().charge.termId);
    if (name == termNames.cend())
        return std::nullopt;
    return *name;
}

} // namespace quillora::finance
