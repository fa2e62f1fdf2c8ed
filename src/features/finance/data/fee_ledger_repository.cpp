#include "features/finance/data/fee_ledger_repository.h"

#include "core/state/async_map.h"
#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "quillora_domain/finance/money.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace quillora::finance {

namespace {

const QString kEvidenceQuery = u"SELECT 1 FROM fee_structure WHERE school_id = ? AND is_published = 1 LIMIT 1"_s;
const QString kChargeQuery = u"SELECT id, student_id, amount, waived_amount, voided_at FROM student_fee_charge "
                             "WHERE school_id = ?"_s;
const QString kAllocationQuery = u"SELECT charge_id, amount FROM payment_allocation WHERE school_id = ?"_s;

ChargeRow toCharge(const local::Row& row)
{
    return ChargeRow {.id = row[u"id"].toString(),
        .studentId = row[u"student_id"].toString(),
        .amount = Money::parse(row[u"amount"]),
        .waivedAmount = Money::parse(row[u"waived_amount"]),
        .voided = !row[u"voided_at"].toString().isEmpty()};
}

// The charges by pupil and the allocations by charge, turned into each pupil's totals.
QCoro::Task<SchoolLedgers> evaluate(QString schoolId, local::ResultSet chargeRows, bool evidence)
{
    const local::Params school {schoolId};
    const local::ResultSet allocationRows = co_await local::powerSyncDb->getAll(kAllocationQuery, school);
    QHash<QString, QList<AllocationRow>> allocations;
    for (const local::Row& row : allocationRows) {
        const QString chargeId = row[u"charge_id"].toString();
        allocations[chargeId].append({chargeId, Money::parse(row[u"amount"])});
    }
    QHash<QString, QList<ChargeRow>> charges;
    for (const local::Row& row : chargeRows) {
        ChargeRow charge = toCharge(row);
        charges[charge.studentId].append(std::move(charge));
    }
    SchoolLedgers ledgers;
    for (auto it = charges.cbegin(); it != charges.cend(); ++it) {
        QList<AllocationRow> own;
        for (const ChargeRow& charge : it.value())
            own += allocations.value(charge.id);
        ledgers.insert(it.key(), FeeLedger::evaluate(own, it.value(), evidence));
    }
    co_return ledgers;
}

} // namespace

QCoro::Task<bool> FeeLedgerRepository::hasEvidence(QString schoolId) const
{
    if (!local::powerSyncReady || !local::powerSyncDb.isAssigned())
        co_return false;
    bool found = false;
    try {
        const local::Params school {schoolId};
        found = (co_await local::powerSyncDb->getOptional(kEvidenceQuery, school)).has_value();
    } catch (const std::exception&) {
        found = false;
    }
    co_return found;
}

QCoro::Task<SchoolLedgers> FeeLedgerRepository::schoolLedgers(QString schoolId) const
{
    if (!local::powerSyncReady)
        co_return SchoolLedgers();
    const local::Params school {schoolId};
    local::ResultSet rows = co_await local::powerSyncDb->getAll(kChargeQuery, school);
    const bool evidence = co_await hasEvidence(schoolId);
    auto ledgers = evaluate(schoolId, std::move(rows), evidence);
    co_return co_await std::move(ledgers);
}

state::Stream<SchoolLedgers> FeeLedgerRepository::watchSchool(QString schoolId) const
{
    if (!local::powerSyncReady) {
        return state::Stream<SchoolLedgers>::of({});
    }
    return state::asyncMap(state::liveStream(local::powerSyncDb->watch(kChargeQuery, {schoolId})),
        [schoolId](local::ResultSet rows) -> QCoro::Task<SchoolLedgers> {
            const bool evidence = co_await FeeLedgerRepository().hasEvidence(schoolId);
            auto ledgers = evaluate(schoolId, std::move(rows), evidence);
            co_return co_await std::move(ledgers);
        });
}

} // namespace quillora::finance
