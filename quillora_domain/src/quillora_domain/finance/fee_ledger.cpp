/*
 * Does the arithmetic of charges and allocations in whole minor units. Allocations are first
 * summed by charge id, and the sums are then set against each charge, either to split a new
 * payment or to total a pupil's position. statusFor turns such totals into the status shown. All
 * functions work on their arguments alone and store nothing.
 */
#include "quillora_domain/finance/fee_ledger.h"

#include <algorithm>

namespace quillora::finance {

namespace {

// Earliest first; a missing date after every present one. Negative, 0 or positive.
int compareDates(const std::optional<QDate>& a, const std::optional<QDate>& b)
{
    if (a && b)
        return *a < *b ? -1 : (*b < *a ? 1 : 0);
    // A missing date against a present one gives 1 - 0 = 1 and sorts later; two missing dates give
    // 0, which leaves the decision to the next key.
    return int(!a) - int(!b);
}

// The id comes last because std::sort does not keep the input order of equal elements; with
// distinct ids the result is the same for any input order.
bool ledgerBefore(const ChargeRow& a, const ChargeRow& b)
{
    if (const int years = compareDates(a.yearStartsOn, b.yearStartsOn))
        return years < 0;
    if (const int ids = QString::compare(a.academicYearId, b.academicYearId))
        return ids < 0;
    if (a.termSequence != b.termSequence)
        return a.termSequence < b.termSequence;
    if (const int due = compareDates(a.dueDate, b.dueDate))
        return due < 0;
    return QString::compare(a.id, b.id) < 0;
}

} // namespace

QList<ChargeRow> FeeLedger::sortChronologically(QList<ChargeRow> charges)
{
    std::sort(charges.begin(), charges.end(), ledgerBefore);
    return charges;
}

// A charge without allocations has no entry; callers read it with value(), which then gives 0.
QHash<QString, qint64> FeeLedger::allocatedByCharge(const QList<AllocationRow>& allocations)
{
    QHash<QString, qint64> allocated;
    for (const AllocationRow& allocation : allocations)
        allocated[allocation.chargeId] += allocation.amount;
    return allocated;
}

// Amount 1000, waiver 200 and 900 allocated give 800 - 900 = -100, returned as 0: an overpaid
// charge is not negative.
qint64 FeeLedger::openAmount(const ChargeRow& charge, qint64 allocated)
{
    if (charge.voided)
        return 0;
    const qint64 open = std::max<qint64>(0, charge.amount - charge.waivedAmount) - allocated;
    return std::max<qint64>(0, open);
}

// With 300 and 500 open, a payment of 600 gives shares of 300 and 300. `existing` must hold the
// earlier allocations to these charges, or paid ones would look open and take a share again.
QList<AllocationRow> FeeLedger::allocateFifo(
    qint64 amount, const QList<ChargeRow>& charges, const QList<AllocationRow>& existing)
{
    QList<AllocationRow> result;
    if (amount < 1)
        return result;
    const QHash<QString, qint64> allocated = allocatedByCharge(existing);
    qint64 left = amount;
    for (const ChargeRow& charge : sortChronologically(charges)) {
        if (left < 1)
            break;
        const qint64 open = openAmount(charge, allocated.value(charge.id));
        if (open == 0)
            continue;
        const qint64 share = std::min(open, left);
        result.append({charge.id, share});
        left -= share;
    }
    return result;
}

// Paid is not capped by charge: two charges of 100, one with 150 allocated and one with none, give
// due 200 and paid 150.
LedgerView FeeLedger::evaluate(const QList<AllocationRow>& allocations, const QList<ChargeRow>& charges, bool evidence)
{
    const QHash<QString, qint64> allocated = allocatedByCharge(allocations);
    LedgerView view {.due = 0, .paid = 0, .evidence = evidence};
    for (const ChargeRow& charge : charges) {
        if (charge.voided)
            continue;
        const qint64 net = charge.amount - charge.waivedAmount;
        view.due += net > 0 ? net : 0;
        view.paid += allocated.value(charge.id);
    }
    return view;
}

FeePaymentStatus FeeLedger::statusOf(qint64 due, qint64 paid)
{
    if (due == 0 || paid >= due)
        return FeePaymentStatus::fullyPaid;
    return paid > 0 ? FeePaymentStatus::partPaid : FeePaymentStatus::notPaid;
}

// When there is a ledger, its own evidence flag decides and schoolHasEvidence is not read.
FeePaymentStatus FeeLedger::statusFor(const std::optional<LedgerView>& ledger, bool schoolHasEvidence)
{
    if (!ledger)
        return schoolHasEvidence ? FeePaymentStatus::fullyPaid : FeePaymentStatus::unknown;
    return ledger->evidence ? statusOf(ledger->due, ledger->paid) : FeePaymentStatus::unknown;
}

} // namespace quillora::finance
