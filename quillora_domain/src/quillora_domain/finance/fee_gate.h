#pragma once

#include "quillora_domain/finance/fee_ledger.h"
#include "quillora_domain/finance/fee_payment_mode.h"

#include <QDateTime>

namespace quillora::finance {

// A hold the school lifted for a pupil: a whole year (no term) or one term of it.
struct FeeExemption {
    QString academicYearId; // empty when the stored row has none
    std::optional<QString> termId;

    bool covers(const ChargeRow& charge) const;
};

// A charge that holds results back, with what it still owes (minor units, above 0).
struct BlockingCharge {
    ChargeRow charge;
    qint64 openAmount = 0;
};

// The fee period of a charge: its year (by start date, then id) and term sequence.
struct PeriodKey {
    QString academicYearId;
    std::optional<QDate> yearStartsOn;
    int termSequence = 0;

    static PeriodKey of(const ChargeRow& charge);
    // Year start (undated last), year id, then term sequence. Negative, 0 or positive.
    int compareTo(const PeriodKey& other) const;
    // For diagnostics only.
    QString toString() const;
};

class FeeGate {
public:
    // The charges that hold a pupil's results back at `now`, oldest first: only in a school with evidence, never
    // voided, fully waived, exempted or paid charges, none after `period`, and only once the charge is overdue: a
    // charge due on day D holds from day D + graceDays + 1 (calendar days, whatever the time of day).
    static QList<BlockingCharge> blockingCharges(const QList<AllocationRow>& allocations, const QDateTime& now,
        const QList<ChargeRow>& charges, const QList<FeeExemption>& exemptions, int graceDays, bool evidence,
        FeePaymentMode mode, const PeriodKey& period);
    // The local calendar day of a time stamp.
    static QDate dateOnly(const QDateTime& time);
};

} // namespace quillora::finance
