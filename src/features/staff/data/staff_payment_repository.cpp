/*
 * Reads staff payments from the local database as live lists and moves them through their workflow
 * with single SQL statements. Each watch method gives a query to the database and maps its rows
 * with a converter from the unnamed namespace, so the column names in a query and its converter
 * must stay in step. request inserts a row as 'requested', decide takes it to 'approved' or
 * 'rejected', and markPaid takes 'approved' to 'paid'. No progress is held in memory between
 * calls: the row's own status decides whether a step applies.
 */
#include "features/staff/data/staff_payment_repository.h"

#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"

using namespace Qt::StringLiterals;

namespace quillora::staff {

// The LEFT JOIN keeps a payment whose person row is not on this device; its name is then NULL and
// toPayments fills it in.
const QString kStaffPaymentsQuery
    = u"SELECT sp.id, sp.person_id, p.full_name AS name, sp.amount, sp.period, sp.status, sp.method, sp.reference "
      "FROM staff_payment sp LEFT JOIN person p ON p.id = sp.person_id WHERE sp.school_id = ? "
      "ORDER BY sp.created_at DESC"_s;

// The four placeholders all take the school id. A person qualifies by an active staff role or by
// an employment, so either half may be missing: without an employment the salary reads 0, and
// without a staff role `roles` is NULL. DISTINCT leaves GROUP_CONCAT on its default comma, which
// toStaff splits on.
const QString kPayStaffQuery
    = u"SELECT p.id, p.full_name, se.job_title, se.staff_code, COALESCE(se.base_salary, 0) AS salary, "
      "(SELECT GROUP_CONCAT(DISTINCT r.role) FROM role_assignment r WHERE r.person_id = p.id AND r.school_id = ? "
      "AND r.is_active = 1 AND r.role NOT IN ('parent', 'student')) AS roles "
      "FROM person p LEFT JOIN staff_employment se ON se.person_id = p.id AND se.school_id = ? "
      "WHERE p.id IN (SELECT person_id FROM role_assignment WHERE school_id = ? AND is_active = 1 "
      "AND role NOT IN ('parent', 'student')) OR p.id IN (SELECT person_id FROM staff_employment WHERE school_id = ?) "
      "ORDER BY p.full_name"_s;

namespace {

using repositories::optionalText;
using repositories::presentText;
using repositories::textOrNull;

// The LIKE pattern repeats the text of kStatusPrefix, which toRefusals cuts off by length, so the
// two must change together.
const QString kRefusedStepsQuery = u"SELECT row_id, message, at FROM sync_failure WHERE table_name = "
                                   "'staff_payment' AND message LIKE 'payment_status:%' ORDER BY at DESC"_s;

const QString kStatusPrefix = u"payment_status:"_s;

// A missing name becomes "Staff" and a NULL status becomes "requested", so neither field is NULL
// for the reader.
QList<StaffPayment> toPayments(const local::ResultSet& rows)
{
    QList<StaffPayment> payments;
    for (const local::Row& row : rows) {
        const QString name = row[u"name"].toString();
        const QVariant status = row[u"status"];
        payments.append(
            StaffPayment {row[u"id"].toString(), row[u"person_id"].toString(), name.isEmpty() ? u"Staff"_s : name,
                row[u"amount"].toDouble(), row[u"period"].toString(), optionalText(row[u"method"]),
                optionalText(row[u"reference"]), status.isNull() ? u"requested"_s : status.toString()});
    }
    return payments;
}

// A NULL `roles` reads as an empty text, and SkipEmptyParts turns that into an empty list instead
// of a list with one blank role.
QList<PayStaffMember> toStaff(const local::ResultSet& rows)
{
    QList<PayStaffMember> staff;
    for (const local::Row& row : rows) {
        staff.append(PayStaffMember {row[u"id"].toString(), row[u"full_name"].toString(),
            optionalText(row[u"staff_code"]), row[u"salary"].toDouble(), presentText(row[u"job_title"]),
            row[u"roles"].toString().split(u',', Qt::SkipEmptyParts)});
    }
    return staff;
}

// The message carries the server's status after the prefix: "payment_status:paid" loses its first
// 15 characters and leaves "paid".
QList<RefusedPaymentStep> toRefusals(const local::ResultSet& rows)
{
    QList<RefusedPaymentStep> refusals;
    for (const local::Row& row : rows)
        refusals.append(RefusedPaymentStep {
            row[u"row_id"].toString(), row[u"message"].toString().mid(kStatusPrefix.size()), row[u"at"].toString()});
    return refusals;
}

} // namespace

// Both arguments are kept as references, so they must outlive the repository.
StaffPaymentRepository::StaffPaymentRepository(const local::DatabaseHandle& database, const local::ReadyFlag& ready)
    : m_database(database)
    , m_ready(ready)
{
}

StaffPaymentRepository::StaffPaymentRepository()
    : StaffPaymentRepository(local::powerSyncDb, local::powerSyncReady)
{
}

// The other methods go to the database without asking this themselves, so it is for the caller to
// check first.
bool StaffPaymentRepository::isReady() const
{
    return m_ready && m_database.isAssigned();
}

state::Stream<QList<StaffPayment>> StaffPaymentRepository::watchPayments(QString schoolId) const
{
    return state::liveStream(m_database->watch(kStaffPaymentsQuery, {std::move(schoolId)})).map(&toPayments);
}

// One school id is bound four times because the query uses plain `?` placeholders, each of which
// takes its own value.
state::Stream<QList<PayStaffMember>> StaffPaymentRepository::watchStaff(QString schoolId) const
{
    return state::liveStream(m_database->watch(kPayStaffQuery, {schoolId, schoolId, schoolId, schoolId})).map(&toStaff);
}

state::Stream<QList<RefusedPaymentStep>> StaffPaymentRepository::watchRefusedSteps() const
{
    return state::liveStream(m_database->watch(kRefusedStepsQuery)).map(&toRefusals);
}

// The parameters are taken by value so that they live in the coroutine while it is suspended. The
// order of `values` must follow the placeholders; the status is fixed in the SQL, so a payment
// cannot enter the workflow at a later step.
QCoro::Task<> StaffPaymentRepository::request(
    QString schoolId, QString personId, double amount, QString period, QString note, std::optional<QString> actor) const
{
    const local::Params values {schoolId, personId, amount, period.trimmed(), note.trimmed(), textOrNull(actor)};
    co_await m_database->execute(u"INSERT INTO staff_payment (id, school_id, person_id, amount, period, note, status, "
                                 "requested_by, version) VALUES (uuid(), ?, ?, ?, ?, ?, 'requested', ?, 0)"_s,
        values);
}

// The status test sits in the UPDATE itself, so no other local write can come between the check
// and the change. RETURNING gives a row only if the payment was still 'requested'; an unknown id
// or a second decision gives none, hence false. A rejection also fills approved_by and
// approved_at, so those columns alone do not show an approval.
QCoro::Task<bool> StaffPaymentRepository::decide(QString paymentId, bool approve, std::optional<QString> actor) const
{
    const local::Params values {approve ? u"approved"_s : u"rejected"_s, textOrNull(actor), paymentId};
    const local::ResultSet changed
        = co_await m_database->execute(u"UPDATE staff_payment SET status = ?, approved_by = ?, approved_at = "
                                       "datetime('now') WHERE id = ? AND status = 'requested' RETURNING id"_s,
            values);
    co_return !changed.isEmpty();
}

// Works like decide but starts from 'approved', so a requested, rejected or already paid payment
// is left alone and the answer is false. A second call therefore cannot overwrite the first
// method, reference or paid_at.
QCoro::Task<bool> StaffPaymentRepository::markPaid(
    QString paymentId, QString method, QString reference, std::optional<QString> actor) const
{
    const QString trimmed = reference.trimmed();
    const local::Params values {
        method, trimmed.isEmpty() ? QVariant() : QVariant(trimmed), textOrNull(actor), paymentId};
    const local::ResultSet changed
        = co_await m_database->execute(u"UPDATE staff_payment SET status = 'paid', method = ?, reference = ?, "
                                       "paid_by = ?, paid_at = datetime('now') WHERE id = ? AND status = 'approved' "
                                       "RETURNING id"_s,
            values);
    co_return !changed.isEmpty();
}

} // namespace quillora::staff
