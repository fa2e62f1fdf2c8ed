/*
 * Works out which pupils of a school have results held by unpaid fees. One reading loads the
 * school's settings, charges, allocations, exemptions, terms and pupils, groups them in memory by
 * pupil or charge, and lets a StudentFeeGate judge each charged pupil. The watching variant
 * repeats that whole reading when the fee tables change and uses the watched query only as a
 * trigger. Charge rows and date texts go through FeeLedgerRepository, so the column aliases here
 * have to match the names its toCharge reads.
 */
#include "features/finance/data/blocked_students_query.h"

#include "core/state/async_map.h"
#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "features/finance/data/fee_ledger_repository.h"
#include "quillora_domain/finance/money.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::finance {

namespace {

const QString kSchoolSettings = u"SELECT fee_payment_mode, fee_grace_days FROM school WHERE id = ?"_s;
// The left joins keep a charge that has no term, or whose year or term is not found; its joined
// columns are then NULL.
const QString kCharges = u"SELECT c.id, c.student_id, c.academic_year_id, c.term_id, c.amount, c.waived_amount, "
                         "c.due_on, c.voided_at, ay.starts_on AS year_starts_on, t.sequence AS term_sequence, "
                         "t.ends_on AS term_ends_on FROM student_fee_charge c "
                         "LEFT JOIN academic_year ay ON ay.id = c.academic_year_id "
                         "LEFT JOIN term t ON t.id = c.term_id WHERE c.school_id = ?"_s;
// The school is matched on the charge, not on the allocation itself.
const QString kAllocations = u"SELECT a.charge_id, a.amount FROM payment_allocation a "
                             "JOIN student_fee_charge c ON c.id = a.charge_id WHERE c.school_id = ?"_s;
// Revoked exemptions are dropped here, so the gate is given active ones only.
const QString kExemptions = u"SELECT student_id, academic_year_id, term_id FROM student_fee_exemption "
                            "WHERE school_id = ? AND revoked_at IS NULL"_s;
const QString kTermNames = u"SELECT id, name FROM term WHERE school_id = ?"_s;
const QString kStudents = u"SELECT id, first_name, last_name FROM student WHERE school_id = ?"_s;
// What a run watches: any change of these tables starts a new one.
const QString kWatched = u"SELECT id FROM student_fee_charge WHERE school_id = ?"_s;

// Falls back to the pupil's id when the row is missing or both names are blank. The trim also
// removes the joining space when one name is missing: an empty first name and "Diallo" give
// "Diallo".
QString displayName(const local::Row* student, const QString& studentId)
{
    if (!student)
        return studentId;
    const QString name = ((*student)[u"first_name"].toString() + u' ' + (*student)[u"last_name"].toString()).trimmed();
    return name.isEmpty() ? studentId : name;
}

} // namespace

QCoro::Task<QList<BlockedStudent>> readBlockedStudents(QString schoolId, QDateTime now)
{
    QList<BlockedStudent> blocked;
    // Asked first, so a school without a published fee costs one query. hasEvidence also answers
    // false when the database is not open or its query fails, which ends in an empty list here as
    // well.
    const bool evidence = co_await FeeLedgerRepository().hasEvidence(schoolId);
    if (!evidence)
        co_return blocked;
    const local::Params school {schoolId};
    const std::optional<local::Row> settings = co_await local::powerSyncDb->getOptional(kSchoolSettings, school);
    const local::ResultSet chargeRows = co_await local::powerSyncDb->getAll(kCharges, school);
    if (chargeRows.isEmpty())
        co_return blocked;
    const local::ResultSet allocationRows = co_await local::powerSyncDb->getAll(kAllocations, school);
    const local::ResultSet exemptionRows = co_await local::powerSyncDb->getAll(kExemptions, school);
    const local::ResultSet termRows = co_await local::powerSyncDb->getAll(kTermNames, school);
    const local::ResultSet studentRows = co_await local::powerSyncDb->getAll(kStudents, school);

    // What is the same for every pupil is filled in once and copied into each pupil's gate below.
    StudentFeeGate shared;
    shared.evidence = true;
    // Without a row for the school the mode is termly and there are no days of grace.
    shared.mode = settings ? parseFeePaymentMode((*settings)[u"fee_payment_mode"]) : FeePaymentMode::termly;
    shared.graceDays = settings ? (*settings)[u"fee_grace_days"].toInt() : 0;
    for (const local::Row& row : termRows)
        shared.termNames.insert(row[u"id"].toString(), row[u"name"].toString());

    // Grouped by charge id, so that a pupil's payments are found through the pupil's charges.
    QHash<QString, QList<AllocationRow>> allocations;
    for (const local::Row& row : allocationRows) {
        const QString chargeId = row[u"charge_id"].toString();
        allocations[chargeId].append({chargeId, Money::parse(row[u"amount"])});
    }
    QHash<QString, QList<FeeExemption>> exemptions;
    for (const local::Row& row : exemptionRows) {
        const QVariant term = row[u"term_id"];
        exemptions[row[u"student_id"].toString()].append(
            {row[u"academic_year_id"].toString(), term.isNull() ? std::nullopt : std::optional(term.toString())});
    }
    // The map points into studentRows without copying the rows, so studentRows must stay alive and
    // unchanged until the last name is read.
    QHash<QString, const local::Row*> students;
    for (const local::Row& row : studentRows)
        students.insert(row[u"id"].toString(), &row);

    // Pupils in the order of their first charge row, because a QHash has no dependable order of
    // its own.
    QStringList order;
    QHash<QString, QList<ChargeRow>> charges;
    for (const local::Row& row : chargeRows) {
        ChargeRow charge = FeeLedgerRepository::toCharge(row);
        if (!charges.contains(charge.studentId))
            order.append(charge.studentId);
        // The key is looked up before append takes over the charge, so the move does not spoil
        // studentId.
        charges[charge.studentId].append(std::move(charge));
    }
    for (const QString& studentId : order) {
        StudentFeeGate gate = shared;
        gate.charges = charges.value(studentId);
        for (const ChargeRow& charge : gate.charges)
            gate.allocations += allocations.value(charge.id);
        gate.exemptions = exemptions.value(studentId);
        // The same `now` goes into this call and the two below, so the list, the amount and the
        // period describe one moment.
        const QList<BlockingCharge> holding = gate.blocking(now);
        if (holding.isEmpty())
            continue;
        BlockedStudent student {.studentId = studentId,
            .displayName = displayName(students.value(studentId), studentId),
            .blockedAmount = gate.blockedAmount(now),
            .blockedPeriodName = gate.blockedPeriodName(now),
            .hasLiftedHold = gate.hasLiftedHold()};
        blocked.append(std::move(student));
    }
    // Compares code units, not by the rules of a language: "Zoé" comes before "adam", and "Élise"
    // after both. Pupils with equal names may come in either order.
    std::sort(blocked.begin(), blocked.end(), [](const BlockedStudent& a, const BlockedStudent& b) {
        return QString::compare(a.displayName, b.displayName) < 0;
    });
    co_return blocked;
}

state::Stream<QList<BlockedStudent>> watchBlockedStudents(QString schoolId)
{
    if (!local::powerSyncReady)
        return state::Stream<QList<BlockedStudent>>::of({});
    // The rows delivered are ignored: a delivery only says that something changed, and the reading
    // then fetches everything again with the clock of that moment, not of the subscription.
    return state::asyncMap(
        state::liveStream(local::powerSyncDb->watch(kWatched, {schoolId}, FeeLedgerRepository::feeTables())),
        [schoolId](local::ResultSet) -> QCoro::Task<QList<BlockedStudent>> {
            auto reading = readBlockedStudents(schoolId, QDateTime::currentDateTime());
            co_return co_await std::move(reading);
        });
}

} // namespace quillora::finance
