#pragma once

#include "core/state/stream.h"
#include "quillora_domain/finance/fee_ledger.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QCoro/QCoroTask>

namespace quillora::local {
class Row;
}

namespace quillora::finance {

// A school's pupils' fee totals, by pupil id: one entry for every pupil with at least one charge.
using SchoolLedgers = QHash<QString, LedgerView>;

// The fee ledger as the local database holds it (powerSyncDb). Holds no state. While the database is not open
// there is no evidence and no ledger, without a query.
class FeeLedgerRepository {
public:
    // Whether the school has published at least one fee structure; false on any error of the query.
    QCoro::Task<bool> hasEvidence(QString schoolId) const;
    // Every pupil's totals, read now (all charges and allocations of the school afresh), with the school's
    // evidence flag. Database errors rise.
    QCoro::Task<SchoolLedgers> schoolLedgers(QString schoolId) const;
    // The same, now and whenever a table it reads changes (charges, allocations, published fees, years, terms).
    state::Stream<SchoolLedgers> watchSchool(QString schoolId) const;
    // Every charge of the pupil, voided ones included, in ledger order; none while the database is not open.
    QCoro::Task<QList<ChargeRow>> openCharges(QString studentId) const;
    // The allocations of the pupil's charges.
    QCoro::Task<QList<AllocationRow>> allocationsFor(QString studentId) const;

    // A charge row with its year's start, its term's sequence and end (missing columns read as NULL).
    static ChargeRow toCharge(const local::Row& row);
    // An ISO-8601 date or date-time as a date; none for NULL, the empty text or a text that does not parse.
    static std::optional<QDate> date(const QVariant& value);
    // The tables whose changes re-run every reading of a school's fee state.
    static const QStringList& feeTables();
};

} // namespace quillora::finance
