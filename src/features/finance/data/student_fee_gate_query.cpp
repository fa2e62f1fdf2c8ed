/*
 * Gathers what decides a pupil's fee gate into one StudentFeeGate, once or as a live stream. The
 * one-off read queries the local database step by step, taking charges, allocations and evidence
 * through FeeLedgerRepository and the rest through its own SQL. The stream uses its watched query
 * only as a trigger and repeats the whole read on each change.
 */
#include "features/finance/data/student_fee_gate_query.h"

#include "core/state/async_map.h"
#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "features/finance/data/fee_ledger_repository.h"

using namespace Qt::StringLiterals;

namespace quillora::finance {

namespace {

const QString kGateSchoolSettings = u"SELECT fee_payment_mode, fee_grace_days FROM school WHERE id = ?"_s;
// The revoked_at condition leaves withdrawn exemptions out, so the gate needs no check of its own
// for them.
const QString kGateExemptions = u"SELECT academic_year_id, term_id FROM student_fee_exemption "
                                "WHERE student_id = ? AND revoked_at IS NULL"_s;
const QString kGateTermNames = u"SELECT id, name FROM term WHERE school_id = ?"_s;
// What a run watches: any change of these tables, or of the fee tables, starts a new one.
const QString kGateWatched = u"SELECT id FROM student_fee_charge WHERE student_id = ?"_s;

} // namespace

QCoro::Task<StudentFeeGate> readStudentFeeGate(QString schoolId, QString studentId)
{
    const FeeLedgerRepository ledger;
    StudentFeeGate gate;
    auto charges = ledger.openCharges(studentId);
    gate.charges = co_await std::move(charges);
    auto allocations = ledger.allocationsFor(studentId);
    gate.allocations = co_await std::move(allocations);
    auto evidence = ledger.hasEvidence(schoolId);
    gate.evidence = co_await std::move(evidence);
    auto reading = local::powerSyncDb->getOptional(kGateSchoolSettings, local::makeParams(schoolId));
    const std::optional<local::Row> settings = co_await std::move(reading);
    // Without a school row the gate falls back to termly payment and 0 grace days instead of
    // failing.
    gate.mode = settings ? parseFeePaymentMode((*settings)[u"fee_payment_mode"]) : FeePaymentMode::termly;
    gate.graceDays = settings ? (*settings)[u"fee_grace_days"].toInt() : 0;
    auto readingExemptions = local::powerSyncDb->getAll(kGateExemptions, local::makeParams(studentId));
    const local::ResultSet exemptions = co_await std::move(readingExemptions);
    for (const local::Row& row : exemptions) {
        // A null term_id becomes nullopt, not an empty string, so an exemption without a term
        // stays distinct from one that names a term.
        const QVariant term = row[u"term_id"];
        gate.exemptions.append(
            {row[u"academic_year_id"].toString(), term.isNull() ? std::nullopt : std::optional(term.toString())});
    }
    auto readingTerms = local::powerSyncDb->getAll(kGateTermNames, local::makeParams(schoolId));
    const local::ResultSet terms = co_await std::move(readingTerms);
    for (const local::Row& row : terms)
        gate.termNames.insert(row[u"id"].toString(), row[u"name"].toString());
    co_return gate;
}

state::Stream<StudentFeeGate> watchStudentFeeGate(QString schoolId, QString studentId)
{
    // Readiness is tested once, at the call: a caller given the empty gate must call again after
    // the database opens to get live data.
    if (!local::powerSyncReady)
        return state::Stream<StudentFeeGate>::of({});
    return state::asyncMap(
        state::liveStream(local::powerSyncDb->watch(kGateWatched, {studentId}, FeeLedgerRepository::feeTables())),
        [schoolId, studentId](local::ResultSet) -> QCoro::Task<StudentFeeGate> {
            // The ids are passed by value, so the read keeps its own copies while it waits on the
            // database.
            auto reading = readStudentFeeGate(schoolId, studentId);
            co_return co_await std::move(reading);
        });
}

} // namespace quillora::finance
