#pragma once

#include "quillora_domain/finance/fee_gate.h"

#include <QHash>

namespace quillora::finance {

// Everything the fee gate needs about one pupil: the charges (voided ones too), their allocations, the pupil's
// active exemptions and the school's settings. The default value is the empty gate: nothing is held.
struct StudentFeeGate {
    QList<ChargeRow> charges;
    QList<AllocationRow> allocations;
    QList<FeeExemption> exemptions;
    bool evidence = false;
    int graceDays = 0;
    FeePaymentMode mode = FeePaymentMode::termly;
    QHash<QString, QString> termNames; // term id → name

    // The charges that hold the results back at `now`, every period of the pupil considered.
    QList<BlockingCharge> blocking(const QDateTime& now = QDateTime::currentDateTime()) const;
    bool isWithholding(const QDateTime& now = QDateTime::currentDateTime()) const;
    qint64 blockedAmount(const QDateTime& now = QDateTime::currentDateTime()) const;
    // The term name of the oldest blocking charge; none for a year-level charge, an unknown term or no hold.
    std::optional<QString> blockedPeriodName(const QDateTime& now = QDateTime::currentDateTime()) const;
    bool hasLiftedHold() const { return !exemptions.isEmpty(); }
    // The periods that hold the results back at `now`, as the narrowest exemption that lifts each: a blocking
    // charge's year with its term (none for a charge of the whole year); oldest charge first, each period once.
    QList<FeeExemption> heldPeriods(const QDateTime& now = QDateTime::currentDateTime()) const;
    // The same gate with `exemption` granted as well.
    StudentFeeGate with(const FeeExemption& exemption) const;
    // The latest period over the charges that are not voided (the first one found on ties); none without any.
    std::optional<PeriodKey> latest() const;
};

// One pupil whose results are held.
struct BlockedStudent {
    QString studentId;
    QString displayName;
    qint64 blockedAmount = 0;
    std::optional<QString> blockedPeriodName;
    bool hasLiftedHold = false;

    friend bool operator==(const BlockedStudent&, const BlockedStudent&) = default;
};

} // namespace quillora::finance
