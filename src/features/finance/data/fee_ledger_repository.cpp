/*
 * Reads charges and allocations from the local database and turns them into fee totals per pupil.
 * The single reading and the watched one both end in evaluate, which joins the two in memory and
 * leaves the arithmetic to FeeLedger; they differ in where the charge rows come from. The evidence
 * flag, whether the school has published a fee, is fetched separately and passed along. The row
 * and date conversions are static because other fee queries use them too.
 */
#include "features/finance/data/fee_ledger_repository.h"

#include "core/state/async_map.h"
#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "quillora_domain/finance/money.h"

#include <QDateTime>

#include <exception>

using namespace Qt::StringLiterals;

namespace quillora::finance {

namespace {

// Only the existence of a row matters, hence the constant column and the limit of one.
const QString kEvidenceQuery = u"SELECT 1 FROM fee_structure WHERE school_id = ? AND is_published = 1 LIMIT 1"_s;
// These aliases are the names toCharge reads. The school query does not select the end of the
// term, so charges read through it have no termEndsOn; the pupil query adds it.
const QString kChargeColumns = u"SELECT c.id, c.student_id, c.academic_year_id, c.term_id, c.amount, c.waived_amount, "
                               "c.due_on, c.voided_at, ay.starts_on AS year_starts_on, t.sequence AS term_sequence"_s;
const QString kChargeJoins = u" FROM student_fee_charge c LEFT JOIN academic_year ay ON ay.id = c.academic_year_id "
                             "LEFT JOIN term t ON t.id = c.term_id"_s;
const QString kChargeQuery = kChargeColumns + kChargeJoins + u" WHERE c.school_id = ?"_s;
const QString kStudentChargeQuery = kChargeColumns + u", t.ends_on AS term_ends_on, t.name AS term_name"_s
    + kChargeJoins + u" WHERE c.student_id = ?"_s;
const QString kAllocationQuery = u"SELECT charge_id, amount FROM payment_allocation WHERE school_id = ?"_s;
// An allocation is tied to a pupil through its charge, so the join is needed to filter by pupil.
const QString kStudentAllocationQuery = u"SELECT a.charge_id, a.amount FROM payment_allocation a "
                                        "JOIN student_fee_charge c ON c.id = a.charge_id WHERE c.student_id = ?"_s;

// The charges by pupil and the allocations by charge, turned into each pupil's totals.
QCoro::Task<SchoolLedgers> evaluate(QString schoolId, local::ResultSet chargeRows, bool evidence)
{
    const local::Params school {schoolId};
    const local::ResultSet allocationRows = co_await local::powerSyncDb->getAll(kAllocationQuery, school);
    // Keyed by charge id, since an allocation row does not name the pupil.
    QHash<QString, QList<AllocationRow>> allocations;
    for (const local::Row& row : allocationRows) {
        const QString chargeId = row[u"charge_id"].toString();
        allocations[chargeId].append({chargeId, Money::parse(row[u"amount"])});
    }
    QHash<QString, QList<ChargeRow>> charges;
    for (const local::Row& row : chargeRows) {
        ChargeRow charge = FeeLedgerRepository::toCharge(row);
        charges[charge.studentId].append(std::move(charge));
    }
    SchoolLedgers ledgers;
    // Runs over the pupils found among the charges: one without a charge gets no entry, and
    // allocations whose charge is not in chargeRows count for nobody.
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
    // Any failure of the query is taken as no evidence and does not reach the caller, so false
    // does not prove that nothing is published.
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
    // Unlike the evidence query, an error here or in evaluate reaches the caller.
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
    // The charge rows come with each delivery, while evidence and allocations are read again for
    // it; feeTables therefore has to name their tables as well as the charges'. The handler makes
    // its own repository instead of capturing `this`, so the stream may outlive the object it was
    // asked from.
    return state::asyncMap(state::liveStream(local::powerSyncDb->watch(kChargeQuery, {schoolId}, feeTables())),
        [schoolId](local::ResultSet rows) -> QCoro::Task<SchoolLedgers> {
            const bool evidence = co_await FeeLedgerRepository().hasEvidence(schoolId);
            auto ledgers = evaluate(schoolId, std::move(rows), evidence);
            co_return co_await std::move(ledgers);
        });
}

QCoro::Task<QList<ChargeRow>> FeeLedgerRepository::openCharges(QString studentId) const
{
    if (!local::powerSyncReady)
        co_return QList<ChargeRow>();
    const local::Params student {studentId};
    const local::ResultSet rows = co_await local::powerSyncDb->getAll(kStudentChargeQuery, student);
    QList<ChargeRow> charges;
    charges.reserve(rows.size());
    for (const local::Row& row : rows)
        charges.append(toCharge(row));
    // The query has no ORDER BY, so the order comes from this sort alone. Voided charges are not
    // filtered out, only marked by their `voided` flag.
    co_return FeeLedger::sortChronologically(std::move(charges));
}

QCoro::Task<QList<AllocationRow>> FeeLedgerRepository::allocationsFor(QString studentId) const
{
    const local::Params student {studentId};
    const local::ResultSet rows = co_await local::powerSyncDb->getAll(kStudentAllocationQuery, student);
    QList<AllocationRow> allocations;
    allocations.reserve(rows.size());
    for (const local::Row& row : rows)
        allocations.append({row[u"charge_id"].toString(), Money::parse(row[u"amount"])});
    co_return allocations;
}

// Works for queries with different column sets. A missing term becomes no term id and sequence 0,
// and a charge counts as voided as soon as voided_at holds any text, so NULL and the empty text
// both mean not voided.
ChargeRow FeeLedgerRepository::toCharge(const local::Row& row)
{
    const QVariant term = row[u"term_id"];
    return ChargeRow {.id = row[u"id"].toString(),
        .studentId = row[u"student_id"].toString(),
        .academicYearId = row[u"academic_year_id"].toString(),
        .termId = term.isNull() ? std::nullopt : std::optional(term.toString()),
        .amount = Money::parse(row[u"amount"]),
        .waivedAmount = Money::parse(row[u"waived_amount"]),
        .dueDate = date(row[u"due_on"]),
        .yearStartsOn = date(row[u"year_starts_on"]),
        .termEndsOn = date(row[u"term_ends_on"]),
        .termSequence = row[u"term_sequence"].toInt(),
        .voided = !row[u"voided_at"].toString().isEmpty()};
}

std::optional<QDate> FeeLedgerRepository::date(const QVariant& value)
{
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Ten characters are the length of a plain yyyy-MM-dd date. A longer text must parse as a full
    // date-time, otherwise the result is none: a valid date followed by stray letters is not cut
    // down to its date. The day is taken as written in the text's own offset, without conversion
    // to local time, so 23:30 in UTC stays on its UTC day.
    QDate day = QDate::fromString(text.left(10), Qt::ISODate);
    if (text.size() > 10) {
        const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
        day = time.isValid() ? time.date() : QDate();
    }
    return day.isValid() ? std::optional(day) : std::nullopt;
}

const QStringList& FeeLedgerRepository::feeTables()
{
    // Built once, on the first call. A query that starts to depend on another table needs that
    // table here, or the watchers that pass this list will not react to its changes.
    static const QStringList tables {u"student_fee_charge"_s, u"payment_allocation"_s, u"payment"_s,
        u"student_fee_exemption"_s, u"fee_structure"_s, u"academic_year"_s, u"term"_s, u"school"_s, u"student"_s};
    return tables;
}

} // namespace quillora::finance
