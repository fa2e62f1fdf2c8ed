#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillora::finance {

// A pupil's fee position, in this order: lists sort and offer their filters by it.
enum class FeePaymentStatus { unknown, notPaid, partPaid, fullyPaid };

// One fee charge of a pupil, as far as the totals need it; amounts in minor units.
struct ChargeRow {
    QString id;
    QString studentId;
    qint64 amount = 0;
    qint64 waivedAmount = 0;
    bool voided = false;
};

// The part of one payment that went to one charge.
struct AllocationRow {
    QString chargeId;
    qint64 amount = 0;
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
