#include "quillora_domain/finance/fee_ledger.h"

#include <QHash>

namespace quillora::finance {

LedgerView FeeLedger::evaluate(const QList<AllocationRow>& allocations, const QList<ChargeRow>& charges, bool evidence)
{
    QHash<QString, qint64> allocated;
    for (const AllocationRow& allocation : allocations)
        allocated[allocation.chargeId] += allocation.amount;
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

FeePaymentStatus FeeLedger::statusFor(const std::optional<LedgerView>& ledger, bool schoolHasEvidence)
{
    if (!ledger)
        return schoolHasEvidence ? FeePaymentStatus::fullyPaid : FeePaymentStatus::unknown;
    return ledger->evidence ? statusOf(ledger->due, ledger->paid) : FeePaymentStatus::unknown;
}

} // namespace quillora::finance
