#pragma once

#include "core/state/stream.h"
#include "quillora_domain/finance/fee_ledger.h"

#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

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
    // The same, now and whenever the school's charges change.
    state::Stream<SchoolLedgers> watchSchool(QString schoolId) const;
};

} // namespace quillora::finance
