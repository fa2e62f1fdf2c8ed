#pragma once

#include "quillora_domain/finance/charge_row.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace quillora::finance {

// A pupil's fee position, in this order: lists sort and offer their filters by it.
enum class FeePaymentStatus { unknown, notPaid, partPaid, fullyPaid };

// The part of one payment that went to one charge.
struct AllocationRow {
    QString chargeId;
    qint64 amount = 0;

    friend bool operator==(const AllocationRow&, const AllocationRow&) = default;
};

// A pupil's totals: what is due and what is paid (minor units), and whether the school has published a fee at
// all (without one the figures mean nothing).
struct LedgerView {
    qint64 due = 0;
    qint64 paid = 0;
    bool evidence = false;

    // What is still owed; never below 0.
    qint64 outstanding() const { return due > paid ? due - paid : 0; }
    friend bool operator==(const LedgerView&, const LedgerView&) = default;
};

class FeeLedger {
public:
    // The one order of charges everything follows: by year start (undated years last), year id, term sequence
    // (the year-level charge first), due date (undated last) and id.
    static QList<ChargeRow> sortChronologically(QList<ChargeRow> charges);
    // What a new payment of that many minor units pays off: the oldest open charges first, each up to its open
    // amount (net of its waiver, less what earlier payments gave it). Nothing for an amount below 1; what is left
    // after the last charge is not allocated.
    static QList<AllocationRow> allocateFifo(
        qint64 amount, const QList<ChargeRow>& charges, const QList<AllocationRow>& existing);
    // The sum of the allocations of each charge id.
    static QHash<QString, qint64> allocatedByCharge(const QList<AllocationRow>& allocations);
    // What a charge still owes: its amount less its waiver (never below 0), less the allocations; 0 when voided.
    static qint64 openAmount(const ChargeRow& charge, qint64 allocated);
    // The totals over the charges that are not voided: due is each charge's amount less its waiver (a waiver above
    // the amount counts the charge as 0), paid the allocations to those charges (others count nothing).
    static LedgerView evaluate(const QList<AllocationRow>& allocations, const QList<ChargeRow>& charges, bool evidence);
    // fullyPaid when nothing is due or the payments cover it, partPaid when something is paid, else notPaid.
    static FeePaymentStatus statusOf(qint64 due, qint64 paid);
    // The status a pupil list shows: unknown without evidence, fullyPaid for a pupil without charges (no ledger)
    // in a school with evidence, else statusOf the ledger's totals.
    static FeePaymentStatus statusFor(const std::optional<LedgerView>& ledger, bool schoolHasEvidence);
};

} // namespace quillora::finance
