/*
 * Creates, publishes, deletes and lists a school's fees, records payments, and streams the balance
 * of every pupil. A fee starts as a row with optional target classes; publishing it turns it into
 * charges for enrolled pupils, and a payment is then spread over a pupil's charges as allocations.
 * Methods that write several rows first read what they need and then write in one transaction, so
 * a failure leaves none of the rows behind. Parsing, charge generation and allocation work in
 * whole cents, converted with Money on the way in and out.
 */
#include "features/finance/data/finance_repository.h"

#include "core/state/async_map.h"
#include "core/state/signal_stream.h"
#include "core/utils/uuid.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"
#include "features/finance/data/fee_ledger_repository.h"
#include "features/finance/domain/invalid_argument.h"
#include "quillora_domain/finance/charge_generator.h"
#include "quillora_domain/finance/money.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace quillora::finance {

namespace {

using repositories::optionalText;
using repositories::textOrNull;

const QString kCurrentYear = u"SELECT id FROM academic_year WHERE school_id = ? AND is_current = 1 LIMIT 1"_s;
// Left joins, so a fee without a term or with an unknown year is still found; publishFee decides
// what to do with it.
const QString kFee = u"SELECT f.id, f.school_id, f.academic_year_id, f.term_id, f.level_id, f.amount, "
                     "t.starts_on AS term_starts_on, t.sequence AS term_seq, ay.starts_on AS year_starts_on "
                     "FROM fee_structure f LEFT JOIN term t ON t.id = f.term_id "
                     "LEFT JOIN academic_year ay ON ay.id = f.academic_year_id WHERE f.id = ?"_s;
const QString kTargets = u"SELECT sub_class_id FROM fee_target WHERE fee_structure_id = ?"_s;
const QString kMode = u"SELECT fee_payment_mode FROM school WHERE id = ?"_s;
// A pupil without a class is kept, with NULL for class and level. Only the status 'enrolled'
// counts, so a pupil who has left gets no new charge.
const QString kEnrolled = u"SELECT s.id, s.current_sub_class_id, sc.level_id FROM student s "
                          "LEFT JOIN sub_class sc ON sc.id = s.current_sub_class_id "
                          "WHERE s.school_id = ? AND s.status = 'enrolled'"_s;
// OR IGNORE asks SQLite to skip a row that conflicts with a stored one instead of failing the
// transaction. A new charge starts with nothing waived.
const QString kInsertCharge = u"INSERT OR IGNORE INTO student_fee_charge (id, school_id, student_id, "
                              "fee_structure_id, academic_year_id, term_id, amount, waived_amount, due_on, "
                              "sub_class_id, version) VALUES (?, ?, ?, ?, ?, ?, ?, '0.00', ?, ?, 0)"_s;
const QString kStudentsWithCodes = u"SELECT id, first_name, last_name, student_code FROM student WHERE school_id = ? "
                                   "ORDER BY last_name, first_name"_s;
// Target names and charges are gathered in subqueries and not joined, so each fee stays one row
// and the count is not multiplied by the number of targets. Two targets give a text such as
// "6A,6B"; without targets it is NULL. The charge count includes voided charges.
const QString kFees = u"SELECT f.id, f.name, f.amount, f.level_id, f.is_published, l.name AS level_name, "
                      "(SELECT GROUP_CONCAT(sc.name) FROM fee_target ft JOIN sub_class sc ON sc.id = ft.sub_class_id "
                      "WHERE ft.fee_structure_id = f.id) AS target_names, "
                      "(SELECT COUNT(*) FROM student_fee_charge c WHERE c.fee_structure_id = f.id) AS charge_count "
                      "FROM fee_structure f LEFT JOIN level l ON l.id = f.level_id WHERE f.school_id = ? "
                      "ORDER BY l.order_index, l.name, f.name"_s;
// A charge no payment went to: voiding it takes nothing back from anybody.
const QString kVoidUnpaid = u"UPDATE student_fee_charge SET voided_at = ?, voided_reason = 'fee deleted' "
                            "WHERE fee_structure_id = ? AND (voided_at IS NULL OR voided_at = '') AND NOT EXISTS "
                            "(SELECT 1 FROM payment_allocation a WHERE a.charge_id = student_fee_charge.id)"_s;

// UTC with milliseconds, so stamps from devices in different time zones can be compared.
QString nowStamp()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// The amount is a plain number in major units here, for listing, and not the whole cents used for
// charges and payments. NULL in is_published reads as 0, so such a fee is unpublished.
FeeRow toFeeRow(const local::Row& row)
{
    return FeeRow {.id = row[u"id"].toString(),
        .name = row[u"name"].toString(),
        .amount = row[u"amount"].toDouble(),
        .published = row[u"is_published"].toInt() == 1,
        .chargeCount = row[u"charge_count"].toInt(),
        .levelName = optionalText(row[u"level_name"]),
        .targetNames = optionalText(row[u"target_names"])};
}

} // namespace

QCoro::Task<QString> FinanceRepository::addFee(
    QString name, QString schoolId, QStringList targetSubClassIds, double amount) const
{
    // Made here and not by the database, because the target rows refer to it and the caller gets
    // it back.
    const QString id = utils::newUuid();
    auto reading = local::powerSyncDb->getOptional(kCurrentYear, local::makeParams(schoolId));
    const std::optional<local::Row> year = co_await std::move(reading);
    // Without a current year the fee is stored with a NULL year. It can exist that way, but
    // publishFee refuses it.
    const QVariant yearId = year ? (*year)[u"id"] : QVariant();
    // The lambda captures by reference, which holds because this coroutine awaits the transaction
    // before its locals end. The level is stored as NULL, so the targets alone narrow the fee; an
    // empty list makes it a fee for the whole school.
    auto writing = local::powerSyncDb->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        auto fee = tx.execute(u"INSERT INTO fee_structure (id, school_id, level_id, academic_year_id, name, amount, "
                              "version) VALUES (?, ?, NULL, ?, ?, ?, 0)"_s,
            local::makeParams(id, schoolId, yearId, name.trimmed(), amount));
        co_await std::move(fee);
        for (const QString& classId : targetSubClassIds) {
            auto target = tx.execute(
                u"INSERT INTO fee_target (id, fee_structure_id, sub_class_id, version) VALUES (?, ?, ?, 0)"_s,
                local::makeParams(utils::newUuid(), id, classId));
            co_await std::move(target);
        }
    });
    co_await std::move(writing);
    co_return id;
}

QCoro::Task<std::optional<int>> FinanceRepository::publishFee(QString feeId, QString schoolId) const
{
    auto readingFee = local::powerSyncDb->getOptional(kFee, local::makeParams(feeId));
    const std::optional<local::Row> fee = co_await std::move(readingFee);
    // An unknown fee or one without a year gives none, before anything is written. That differs
    // from 0, which means the fee was published but no charge came out of it.
    if (!fee || (*fee)[u"academic_year_id"].toString().isEmpty())
        co_return std::nullopt;
    auto readingTargets = local::powerSyncDb->getAll(kTargets, local::makeParams(feeId));
    const local::ResultSet targetRows = co_await std::move(readingTargets);
    auto readingMode = local::powerSyncDb->getOptional(kMode, local::makeParams(schoolId));
    const std::optional<local::Row> school = co_await std::move(readingMode);
    // Read as everywhere else: " Annual " is annual too.
    const FeePaymentMode mode = school ? parseFeePaymentMode((*school)[u"fee_payment_mode"]) : FeePaymentMode::termly;

    // Everything the generator needs to know about the fee. Dates go through the shared parser, so
    // a missing or unreadable one becomes none instead of an error.
    FeeDefinition definition {.feeId = feeId,
        .schoolId = schoolId,
        .academicYearId = (*fee)[u"academic_year_id"].toString(),
        .amount = Money::parse((*fee)[u"amount"]),
        .termId = optionalText((*fee)[u"term_id"]),
        .levelId = optionalText((*fee)[u"level_id"]),
        .termStartsOn = FeeLedgerRepository::date((*fee)[u"term_starts_on"]),
        .termSequence = (*fee)[u"term_seq"].toInt(),
        .yearStartsOn = FeeLedgerRepository::date((*fee)[u"year_starts_on"])};
    for (const local::Row& row : targetRows)
        definition.targetSubClassIds.insert(row[u"sub_class_id"].toString());

    auto readingPupils = local::powerSyncDb->getAll(kEnrolled, local::makeParams(schoolId));
    const local::ResultSet pupils = co_await std::move(readingPupils);
    // Counts the charges handed to the database, not the rows added: 30 pupils with 3 charges each
    // give 90, even if some of the inserts are ignored as already stored.
    int offered = 0;
    auto writing = local::powerSyncDb->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        // The flag is set in the same transaction as the charges, so a fee does not end up
        // published with only part of its charges when an insert fails.
        auto flag = tx.execute(u"UPDATE fee_structure SET is_published = 1 WHERE id = ?"_s, local::makeParams(feeId));
        co_await std::move(flag);
        const QList<FeeDefinition> fees {definition};
        for (const local::Row& pupil : pupils) {
            const StudentContext student {.studentId = pupil[u"id"].toString(),
                .schoolId = schoolId,
                .subClassId = optionalText(pupil[u"current_sub_class_id"]),
                .levelId = optionalText(pupil[u"level_id"])};
            // One pupil may get several charges or none, depending on the fee, the payment mode
            // and the pupil's class and level.
            for (const ChargeRow& charge : ChargeGenerator::chargesFor(fees, mode, student)) {
                // A charge without a due date is stored with NULL, not with an empty text.
                const QVariant due = charge.dueDate ? QVariant(charge.dueDate->toString(Qt::ISODate)) : QVariant();
                // The class is written with the charge, so it records where the pupil was at
                // publication and does not follow a later change of class.
                auto insert = tx.execute(kInsertCharge,
                    local::makeParams(charge.id, schoolId, student.studentId, feeId, charge.academicYearId,
                        textOrNull(charge.termId), Money::toStorage(charge.amount), due,
                        textOrNull(student.subClassId)));
                co_await std::move(insert);
                ++offered;
            }
        }
    });
    co_await std::move(writing);
    co_return offered;
}

QCoro::Task<QList<AllocationRow>> FinanceRepository::recordPayment(QString method, std::optional<QString> recordedBy,
    std::optional<QString> reference, QString schoolId, QString studentId, double amount) const
{
    // Rounded to cents from the number's exact binary value (12.345 is 12.35, 2.675 is 2.67).
    const qint64 minor = Money::parse(QString::number(amount, 'f', 2));
    // Tests the rounded cents, not the number passed in: 0.004 rounds to 0 and is refused, 0.006
    // rounds to 1 and passes. Negative amounts are refused too, and the exception carries the
    // original number.
    if (minor < 1)
        throw InvalidArgument(u"amount"_s, u"a payment needs at least 0.01"_s, amount);
    const FeeLedgerRepository ledger;
    auto readingCharges = ledger.openCharges(studentId);
    const QList<ChargeRow> charges = co_await std::move(readingCharges);
    auto readingAllocations = ledger.allocationsFor(studentId);
    const QList<AllocationRow> existing = co_await std::move(readingAllocations);
    // Depends on both readings above: the charges in ledger order, voided ones included and
    // marked, and what earlier payments already put on them. It runs before the transaction, so
    // the rows written and the list returned are the same allocations.
    const QList<AllocationRow> allocations = FeeLedger::allocateFifo(minor, charges, existing);
    const QString paymentId = utils::newUuid();
    // The local calendar day, unlike the UTC stamp used when a fee is deleted: a payment made just
    // after midnight carries the day the user sees.
    const QString paidOn = QDate::currentDate().toString(Qt::ISODate);
    auto writing = local::powerSyncDb->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        // The payment row goes in first, as the allocations and the audit entry carry its id. It
        // holds the full amount, however much of it the allocations cover.
        auto payment = tx.execute(u"INSERT INTO payment (id, school_id, student_id, amount, method, reference, "
                                  "recorded_by, paid_on, source, note, version) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'manual', NULL, 0)"_s,
            local::makeParams(paymentId, schoolId, studentId, Money::toStorage(minor), method, textOrNull(reference),
                textOrNull(recordedBy), paidOn));
        co_await std::move(payment);
        // With an empty list the payment is still stored, just without allocations.
        for (const AllocationRow& allocation : allocations) {
            auto row = tx.execute(u"INSERT INTO payment_allocation (id, school_id, payment_id, charge_id, amount, "
                                  "version) VALUES (?, ?, ?, ?, ?, 0)"_s,
                local::makeParams(
                    utils::newUuid(), schoolId, paymentId, allocation.chargeId, Money::toStorage(allocation.amount)));
            co_await std::move(row);
        }
        // Part of the transaction, so a payment is not stored without its trace or the other way
        // round. The id comes from uuid() inside the SQL, unlike the ids above, since nothing here
        // needs to refer to it.
        auto audit = tx.execute(u"INSERT INTO audit_log (id, school_id, actor_person_id, action, entity, entity_id, "
                                "summary) VALUES (uuid(), ?, ?, 'payment_recorded', 'payment', ?, ?)"_s,
            local::makeParams(schoolId, textOrNull(recordedBy), paymentId, paymentSummary(minor, method, reference)));
        co_await std::move(audit);
    });
    co_await std::move(writing);
    co_return allocations;
}

QCoro::Task<> FinanceRepository::deleteFee(QString feeId) const
{
    // Taken once, so all charges voided by this deletion share one time.
    const QString now = nowStamp();
    auto writing = local::powerSyncDb->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        // Voiding comes before the deletion and shares its transaction, so unpaid charges do not
        // stay due for a fee that is gone. A charge with any allocation, even a partial one, is
        // left as it is. Charges voided earlier keep their first time and reason.
        auto voiding = tx.execute(kVoidUnpaid, local::makeParams(now, feeId));
        co_await std::move(voiding);
        auto deleting = tx.execute(u"DELETE FROM fee_structure WHERE id = ?"_s, local::makeParams(feeId));
        co_await std::move(deleting);
    });
    co_await std::move(writing);
}

state::Stream<QList<StudentBalance>> FinanceRepository::watchBalances(QString schoolId) const
{
    if (!local::powerSyncReady)
        return state::Stream<QList<StudentBalance>>::of({});
    // Driven by the ledger stream: each new set of ledgers leads to a fresh reading of the pupils,
    // so renamed or added pupils show up as well, since the tables behind that stream include
    // student.
    return state::asyncMap(FeeLedgerRepository().watchSchool(schoolId),
        [schoolId](SchoolLedgers ledgers) -> QCoro::Task<QList<StudentBalance>> {
            auto reading = local::powerSyncDb->getAll(kStudentsWithCodes, local::makeParams(schoolId));
            const local::ResultSet rows = co_await std::move(reading);
            auto evidence = FeeLedgerRepository().hasEvidence(schoolId);
            // Pupils without a charge have no entry in the ledgers. They share this ledger made
            // from no rows, which still carries the evidence flag, so an uncharged pupil can be
            // told from a school that has published nothing.
            const LedgerView empty = FeeLedger::evaluate({}, {}, co_await std::move(evidence));
            QList<StudentBalance> balances;
            balances.reserve(rows.size());
            for (const local::Row& row : rows) {
                const QString id = row[u"id"].toString();
                // The rows decide who is listed and in which order, by last name and then first
                // name, although the name shown puts the first name first. A ledger whose pupil is
                // not among the rows is dropped.
                balances.append({.id = id,
                    .name = (row[u"first_name"].toString() + u' ' + row[u"last_name"].toString()).trimmed(),
                    .studentCode = optionalText(row[u"student_code"]),
                    .ledger = ledgers.value(id, empty)});
            }
            co_return balances;
        });
}

state::Stream<QList<FeeRow>> FinanceRepository::watchFees(QString schoolId) const
{
    if (!local::powerSyncReady)
        return state::Stream<QList<FeeRow>>::of({});
    // The mapping needs nothing from this object, so the stream does not depend on the repository
    // staying alive.
    return state::liveStream(local::powerSyncDb->watch(kFees, {schoolId}, {})).map([](const local::ResultSet& rows) {
        QList<FeeRow> fees;
        fees.reserve(rows.size());
        for (const local::Row& row : rows)
            fees.append(toFeeRow(row));
        return fees;
    });
}

// For the method "cash" and the reference "R12" the amount is followed by " via cash ref R12";
// without a reference the text ends after the method. A reference that is present but empty still
// adds " ref ".
QString FinanceRepository::paymentSummary(qint64 minor, const QString& method, const std::optional<QString>& reference)
{
    QString summary = Money::toStorage(minor) + u" via "_s + method;
    if (reference)
        summary += u" ref "_s + *reference;
    return summary;
}

} // namespace quillora::finance
