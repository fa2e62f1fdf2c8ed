#pragma once

#include "core/state/stream.h"
#include "features/finance/domain/finance_rows.h"
#include "quillora_domain/finance/fee_ledger.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::finance {

// The write side of school fees (fees, their publication to pupils, desk payments) and the fee list and the
// balances the finance screens show, on the local database (powerSyncDb). Holds no state. Database errors rise;
// a failing statement inside a write undoes the whole write.
class FinanceRepository {
public:
    // A fee for the school's current academic year (none when it has none), aimed at the classes given (in that
    // order), not published; its id. The amount is in major units and kept as given.
    QCoro::Task<QString> addFee(QString name, QString schoolId, QStringList targetSubClassIds, double amount) const;
    // Marks the fee published and charges every enrolled pupil it applies to (a charge already made is kept as
    // it is); the number of charges offered, those already there included. None, and nothing written, when the
    // fee is missing or has no academic year.
    QCoro::Task<std::optional<int>> publishFee(QString feeId, QString schoolId) const;
    // A desk payment of `amount` (major units, rounded to cents) by the pupil, spread over the oldest open charges,
    // stored with its allocations and its audit entry in one write; the allocations made. An amount that rounds
    // below 0.01 is refused with InvalidArgument ("amount") and writes nothing.
    QCoro::Task<QList<AllocationRow>> recordPayment(QString method, std::optional<QString> recordedBy,
        std::optional<QString> reference, QString schoolId, QString studentId, double amount) const;
    // Deletes the fee and, in the same write, voids its charges that no payment went to, so that they are no longer
    // due and hold no results; charges that were paid, even in part, and the payments stay.
    QCoro::Task<> deleteFee(QString feeId) const;

    // Every pupil of the school by last then first name, with their totals (an empty account for a pupil without
    // charges); an empty list while the database is not open.
    state::Stream<QList<StudentBalance>> watchBalances(QString schoolId) const;
    // The school's fees, those without a level first, then by level order, level name and fee name.
    state::Stream<QList<FeeRow>> watchFees(QString schoolId) const;

    // The summary of a payment's audit entry: "<amount> via <method>", then " ref <reference>" when one is given.
    static QString paymentSummary(qint64 minor, const QString& method, const std::optional<QString>& reference);
};

} // namespace quillora::finance
