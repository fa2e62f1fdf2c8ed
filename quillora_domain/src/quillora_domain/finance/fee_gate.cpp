/*
 * Finds the charges that hold a pupil's results back. blockingCharges takes the order and the
 * allocation sums from FeeLedger, then drops charges one test at a time: voided, waived, exempted,
 * too late a period, not yet overdue, paid. What passes is returned with its open amount, still in
 * ledger order.
 */
#include "quillora_domain/finance/fee_gate.h"

#include <algorithm>

namespace quillora::finance {

// An exemption without a term covers the year's term charges too; one with a term leaves the
// year-level charge in force, as that has no termId.
bool FeeExemption::covers(const ChargeRow& charge) const
{
    return charge.academicYearId == academicYearId && (!termId || termId == charge.termId);
}

PeriodKey PeriodKey::of(const ChargeRow& charge)
{
    return {charge.academicYearId, charge.yearStartsOn, charge.termSequence};
}

// Equal or missing start dates on both sides fall through to the id, so two years starting on the
// same day still have a fixed order.
int PeriodKey::compareTo(const PeriodKey& other) const
{
    if (yearStartsOn && other.yearStartsOn && *yearStartsOn != *other.yearStartsOn)
        return *yearStartsOn < *other.yearStartsOn ? -1 : 1;
    if (bool(yearStartsOn) != bool(other.yearStartsOn))
        return yearStartsOn ? -1 : 1;
    if (const int ids = QString::compare(academicYearId, other.academicYearId))
        return ids;
    return termSequence < other.termSequence ? -1 : (termSequence > other.termSequence ? 1 : 0);
}

QString PeriodKey::toString() const
{
    return QStringLiteral("PeriodKey(%1#%2)").arg(academicYearId).arg(termSequence);
}

// Converting first matters: a UTC stamp near midnight can belong to another local day.
QDate FeeGate::dateOnly(const QDateTime& time)
{
    return time.toLocalTime().date();
}

namespace {

// Used when the row may lack a due date: a term charge in termly mode then falls due at the term's
// end, not its start. Empty when that date is missing too.
std::optional<QDate> effectiveDueDate(const ChargeRow& charge, FeePaymentMode mode)
{
    if (charge.dueDate)
        return charge.dueDate;
    if (mode == FeePaymentMode::annual || !charge.termId)
        return charge.yearStartsOn;
    return charge.termEndsOn;
}

} // namespace

QList<BlockingCharge> FeeGate::blockingCharges(const QList<AllocationRow>& allocations, const QDateTime& now,
    const QList<ChargeRow>& charges, const QList<FeeExemption>& exemptions, int graceDays, bool evidence,
    FeePaymentMode mode, const PeriodKey& period)
{
    QList<BlockingCharge> blocking;
    if (!evidence)
        return blocking;
    const QHash<QString, qint64> allocated = FeeLedger::allocatedByCharge(allocations);
    const QDate today = dateOnly(now);
    for (const ChargeRow& charge : FeeLedger::sortChronologically(charges)) {
        if (charge.voided)
            continue;
        const qint64 net = charge.amount - charge.waivedAmount;
        if (net <= 0)
            continue;
        const bool exempted = std::any_of(exemptions.cbegin(), exemptions.cend(),
            [&charge](const FeeExemption& exemption) { return exemption.covers(charge); });
        if (exempted || PeriodKey::of(charge).compareTo(period) > 0)
            continue;
        const std::optional<QDate> due = effectiveDueDate(charge, mode);
        // Due 1 March with 7 days of grace gives 9 March: on the 8th the charge is skipped, on the
        // 9th it holds. A charge without a date never holds.
        if (!due || today < due->addDays(qint64(graceDays) + 1))
            continue;
        const qint64 open = std::max<qint64>(0, net - allocated.value(charge.id));
        if (open > 0)
            blocking.append({charge, open});
    }
    return blocking;
}

} // namespace quillora::finance
