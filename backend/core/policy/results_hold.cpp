/*
 * Works out whether unpaid fees hold back a pupil's results. It reads the pupil's charges, the
 * payments allocated to them and the exemptions in force, adds the school's payment mode and grace
 * days, and hands everything to a StudentFeeGate, which takes the decision. The readers here only
 * turn rows into the gate's types and choose what a NULL becomes.
 */
#include "policy/results_hold.h"

#include "quillora_domain/finance/money.h"
#include "quillora_domain/finance/student_fee_gate.h"

namespace quillora::backend {

namespace {

using finance::Money;

// Only the first ten characters are parsed, so "2024-09-01T08:00:00" gives 2024-09-01. NULL and
// text that is no date both give no date rather than an error.
std::optional<QDate> holdDateOf(const Statement& row, int column)
{
    if (row.isNull(column))
        return std::nullopt;
    const QString text = QString::fromStdString(row.text(column)).trimmed();
    QDate day = QDate::fromString(text.left(10), Qt::ISODate);
    return day.isValid() ? std::optional(day) : std::nullopt;
}

// A NULL amount counts as 0, so a charge without a waiver has nothing waived.
qint64 holdAmountOf(const Statement& row, int column)
{
    return row.isNull(column) ? 0 : Money::fromNumber(row.real(column));
}

// Every row `sql` gives for the pupil (its one parameter), made into a value by `make`.
template <typename Value, typename Make>
QList<Value> holdRowsOf(Connection& connection, const char* sql, const std::string& studentId, Make make)
{
    // `make` sees the statement at its current row and has to copy out what it needs, because the
    // next step moves on to another row.
    Statement rows = connection.prepare(sql);
    rows.bind(1, SqlValue(studentId));
    QList<Value> values;
    while (rows.step())
        values.append(make(rows));
    return values;
}

QList<finance::ChargeRow> holdCharges(Connection& connection, const std::string& studentId)
{
    // The outer joins keep a charge that has no year or term; inner joins would drop it, and the
    // pupil would seem to owe less. The lambda reads columns by position, so a change to the
    // SELECT list must be carried into its indexes.
    return holdRowsOf<finance::ChargeRow>(connection,
        "SELECT c.id, c.academic_year_id, c.term_id, c.amount, c.waived_amount, c.due_on, c.voided_at, "
        "ay.starts_on, t.ends_on, t.sequence FROM student_fee_charge c "
        "LEFT JOIN academic_year ay ON ay.id = c.academic_year_id LEFT JOIN term t ON t.id = c.term_id "
        "WHERE c.student_id = ?1",
        studentId, [&studentId](const Statement& rows) {
            return finance::ChargeRow {.id = QString::fromStdString(rows.text(0)),
                .studentId = QString::fromStdString(studentId),
                .academicYearId = QString::fromStdString(rows.text(1)),
                .termId = rows.isNull(2) ? std::nullopt : std::optional(QString::fromStdString(rows.text(2))),
                .amount = holdAmountOf(rows, 3),
                .waivedAmount = holdAmountOf(rows, 4),
                .dueDate = holdDateOf(rows, 5),
                .yearStartsOn = holdDateOf(rows, 7),
                .termEndsOn = holdDateOf(rows, 8),
                .termSequence = rows.isNull(9) ? 0 : int(rows.integer(9)),
                .voided = !rows.isNull(6) && !rows.text(6).empty()};
        });
}

QList<finance::AllocationRow> holdAllocations(Connection& connection, const std::string& studentId)
{
    // Allocations are reached through the charge, so a payment shared among several pupils brings
    // in just the parts set against this pupil's charges.
    return holdRowsOf<finance::AllocationRow>(connection,
        "SELECT a.charge_id, a.amount FROM payment_allocation a JOIN student_fee_charge c ON c.id = a.charge_id "
        "WHERE c.student_id = ?1",
        studentId, [](const Statement& rows) {
            return finance::AllocationRow {QString::fromStdString(rows.text(0)), holdAmountOf(rows, 1)};
        });
}

QList<finance::FeeExemption> holdExemptions(Connection& connection, const std::string& studentId)
{
    // A revoked exemption is left out, so the hold it lifted applies again. An exemption with a
    // NULL term is passed on without one.
    return holdRowsOf<finance::FeeExemption>(connection,
        "SELECT academic_year_id, term_id FROM student_fee_exemption WHERE student_id = ?1 AND revoked_at IS NULL",
        studentId, [](const Statement& rows) {
            return finance::FeeExemption {QString::fromStdString(rows.text(0)),
                rows.isNull(1) ? std::nullopt : std::optional(QString::fromStdString(rows.text(1)))};
        });
}

} // namespace

bool resultsHeldByFees(
    Connection& connection, const std::string& schoolId, const std::string& studentId, const QDateTime& now)
{
    finance::StudentFeeGate gate;
    gate.evidence = connection
                        .scalar("SELECT 1 FROM fee_structure WHERE school_id = ?1 AND is_published = 1 LIMIT 1",
                            {SqlValue(schoolId)})
                        .has_value();
    // A school that has published no fees holds nothing back, whatever charges the pupil has, and
    // the remaining queries are skipped.
    if (!gate.evidence)
        return false;
    gate.charges = holdCharges(connection, studentId);
    gate.allocations = holdAllocations(connection, studentId);
    gate.exemptions = holdExemptions(connection, studentId);
    Statement school = connection.prepare("SELECT fee_payment_mode, fee_grace_days FROM school WHERE id = ?1");
    school.bind(1, SqlValue(schoolId));
    // If the school has no row, the gate keeps its own default mode and grace days.
    if (school.step()) {
        gate.mode = finance::parseFeePaymentMode(
            school.isNull(0) ? QVariant() : QVariant(QString::fromStdString(school.text(0))));
        gate.graceDays = school.isNull(1) ? 0 : int(school.integer(1));
    }
    return gate.isWithholding(now);
}

} // namespace quillora::backend
