/*
 * Checks what the school's records may hold, in two stages. Before a write, refusedValue looks up
 * the domain of "table.column" and judges the single value by its kind, as a number or as a text.
 * After the write, refusedRows reads the stored rows back together with the rows they name, since
 * sums and maximums cannot be judged from one value. refusedAssessmentCleared stands before an
 * update because it compares the stored assessment with the one about to replace it. An empty
 * answer lets the write pass at each stage.
 */
#include "policy/column_domains.h"

#include "db/database.h"
#include "storage/object_path.h"

#include "quillora_domain/finance/money.h"

#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <map>

namespace quillora::backend::column_domains {

namespace {

// The first eight kinds are judged by refusedNumber and the last four by refusedText; the default
// case of each turns away a value of the wrong sort. A new kind needs its case in the function
// that fits, or its values are refused as unreadable.
enum class DomainKind {
    amount, // money: above 0 (or 0 too), at most two decimals, at most kLargestAmount
    score, // a mark: from 0, finite (its assessment's maximum is checked on the stored row)
    maxScore, // an assessment's maximum: above 0
    weight, // a sequence's or an assessment's weight in its averages: above 0, at most kLargestWeight
    average, // a report card's average: 0 to kAverageScale
    rank, // a position in a class: from 1
    weekday, // 1 (Monday) to 7 (Sunday)
    period, // a period of the day: 1 to kLastPeriod
    choice, // one of `choices`
    date, // "YYYY-MM-DD", a day of the calendar
    timestamp, // a date, "T" or a blank, a time of the day, maybe a zone
    reason, // a text that is not blank
};

// `zeroAllowed` is read for amounts only and `choices` for the choice kind only.
struct ColumnDomain {
    DomainKind kind;
    bool zeroAllowed = false;
    std::vector<std::string> choices = {};
};

// The refusal messages repeat these limits as plain text, so a changed limit needs its message
// changed too.
constexpr double kLastPeriod = 24;
constexpr double kLargestWeight = 1000;
constexpr double kLargestScore = 1000;

const std::vector<std::string>& registerStatuses()
{
    static const std::vector<std::string> statuses = {"present", "absent", "late", "excused"};
    return statuses;
}

// By "table.column".
const std::map<std::string, ColumnDomain>& domainTable()
{
    using K = DomainKind;
    // Built once, on the first call. A column that is not listed passes refusedValue unchecked.
    static const std::map<std::string, ColumnDomain> domains = {
        {"fee_structure.amount", {K::amount}},
        {"student_fee_charge.amount", {K::amount}},
        {"student_fee_charge.waived_amount", {K::amount, true}},
        {"student_fee_charge.due_on", {K::date}},
        {"student_fee_charge.voided_at", {K::timestamp}},
        {"student_fee_charge.waived_reason", {K::reason}},
        {"student_fee_charge.voided_reason", {K::reason}},
        {"student_fee_exemption.reason", {K::reason}},
        {"student_fee_exemption.revoked_reason", {K::reason}},
        {"student_fee_exemption.granted_at", {K::timestamp}},
        {"student_fee_exemption.revoked_at", {K::timestamp}},
        {"payment.amount", {K::amount}},
        {"payment.method", {K::choice, false, {"cash", "transfer", "mobile", "cheque"}}},
        {"payment.source", {K::choice, false, {"manual", "online"}}},
        {"payment.paid_on", {K::date}},
        {"payment_allocation.amount", {K::amount}},
        {"staff_payment.amount", {K::amount}},
        {"payslip.gross", {K::amount}},
        {"payslip.deductions", {K::amount, true}},
        {"payslip.net", {K::amount, true}},
        {"mark.score", {K::score}},
        {"assessment.max_score", {K::maxScore}},
        {"assessment.weight", {K::weight}},
        {"sequence.weight", {K::weight}},
        {"report_card.general_average", {K::average}},
        {"report_card.position", {K::rank}},
        {"report_card.vp_signed_at", {K::timestamp}},
        {"report_card.principal_signed_at", {K::timestamp}},
        {"attendance_record.status", {K::choice, false, registerStatuses()}},
        {"attendance_record.on_date", {K::date}},
        {"class_attendance_record.status", {K::choice, false, registerStatuses()}},
        {"class_attendance_record.marking_mode", {K::choice, false, {"absentees", "presentees"}}},
        {"class_attendance_record.on_date", {K::date}},
        {"class_attendance_record.day_of_week", {K::weekday}},
        {"class_attendance_record.period", {K::period}},
        {"class_attendance_record.taken_at", {K::timestamp}},
        {"timetable_slot.day_of_week", {K::weekday}},
        {"timetable_slot.period", {K::period}},
        {"teacher_availability.day_of_week", {K::weekday}},
    };
    return domains;
}

// Worded like a PostgreSQL check violation, with a constraint name made of table and column, such
// as "payment_amount_check". The rule itself goes into the third field.
Policy::Refusal outOfRange(const std::string& table, const std::string& column, const std::string& rule)
{
    return {"23514",
        "new row for relation \"" + table + "\" violates check constraint \"" + table + "_" + column + "_check\"",
        column + " " + rule};
}

Policy::Refusal unreadable(const std::string& type, const std::string& text)
{
    return {"22P02", "invalid input syntax for type " + type + ": \"" + text + "\"", {}};
}

// Integers and reals meet in one type, so 5 and 5.0 pass the same checks. An empty answer sends
// the value on to refusedText.
std::optional<double> numberOf(const SqlValue& value)
{
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return double(*integer);
    if (const auto* real = std::get_if<double>(&value))
        return *real;
    return std::nullopt;
}

bool wholeCents(double amount)
{
    const double cents = amount * 100;
    // The product is seldom exact: 0.29 * 100 gives 28.999999999999996, which must still count as
    // 29 cents, while 12.345 lands half a cent away and fails. The relative part takes over for
    // amounts above ten million, where doubles grow coarser; at the largest amount, 1e14 cents, it
    // allows 0.1.
    return std::fabs(cents - std::round(cents)) <= std::max(1e-6, std::fabs(cents) * 1e-15);
}

bool validDate(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    // The pattern fixes the shape and QDate the calendar: "2023-02-29" has the right shape but is
    // no day.
    return form.match(text).hasMatch() && QDate::fromString(text, Qt::ISODate).isValid();
}

bool validTimestamp(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{4}-[0-9]{2}-[0-9]{2})[T "
                       "]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\\.[0-9]{1,9})?)?(Z|[+-][0-9]{2}:?[0-9]{2})?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch() || !validDate(match.captured(1)))
        return false;
    // Seconds that are left out capture as empty text and read as 0. QTime refuses hour 24 and
    // second 60; the fraction and the zone are checked for their shape only.
    return QTime(match.captured(2).toInt(), match.captured(3).toInt(), match.captured(4).toInt()).isValid();
}

bool blank(const QString& text)
{
    // isSpace knows Unicode blanks such as the no-break space, but not invisible format characters
    // such as the zero-width space, hence the second test. An empty text counts as blank.
    return std::all_of(
        text.begin(), text.end(), [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Format; });
}

std::optional<Policy::Refusal> refusedNumber(
    const std::string& table, const std::string& column, const ColumnDomain& domain, double number)
{
    // Both ends are included. Infinities and NaN fail here, so the cases below need no test of
    // their own.
    const auto within
        = [&](double low, double high) { return std::isfinite(number) && number >= low && number <= high; };
    switch (domain.kind) {
    case DomainKind::amount:
        // Zero lies within the range and is then refused unless the column allows it: 0 passes for
        // `waived_amount` and fails for `payment.amount`.
        if (!within(0, kLargestAmount) || (number == 0 && !domain.zeroAllowed) || !wholeCents(number))
            return outOfRange(table, column,
                std::string("must be ") + (domain.zeroAllowed ? "0 or more" : "above 0")
                    + ", with at most two decimals, and at most 1000000000000");
        return std::nullopt;
    case DomainKind::score:
        // Only the general ceiling is known at this point; refusedMarks compares the score with
        // the maximum of its own assessment once the row is stored.
        if (!within(0, kLargestScore))
            return outOfRange(table, column, "must be from 0 to the assessment's maximum score");
        return std::nullopt;
    case DomainKind::maxScore:
        // `within` lets 0 through, so it is excluded separately; an assessment marked out of 0
        // could hold no score above it.
        if (!within(0, kLargestScore) || number == 0)
            return outOfRange(table, column, "must be above 0 and at most 1000");
        return std::nullopt;
    case DomainKind::weight:
        if (!within(0, kLargestWeight) || number == 0)
            return outOfRange(table, column, "must be above 0 and at most 1000");
        return std::nullopt;
    case DomainKind::average:
        if (!within(0, kAverageScale))
            return outOfRange(table, column, "must be from 0 to 20");
        return std::nullopt;
    case DomainKind::rank:
        // The floor test accepts a whole number stored as a real: 3.0 passes and 3.5 does not.
        if (!within(1, 1e6) || std::floor(number) != number)
            return outOfRange(table, column, "must be a whole number from 1");
        return std::nullopt;
    case DomainKind::weekday:
        if (!within(1, 7) || std::floor(number) != number)
            return outOfRange(table, column, "must be a weekday from 1 (Monday) to 7 (Sunday)");
        return std::nullopt;
    case DomainKind::period:
        if (!within(1, kLastPeriod) || std::floor(number) != number)
            return outOfRange(table, column, "must be a period of the day from 1 to 24");
        return std::nullopt;
    default:
        // A number written to a text kind is refused rather than turned into text.
        return unreadable("text", std::to_string(number));
    }
}

std::optional<Policy::Refusal> refusedText(
    const std::string& table, const std::string& column, const ColumnDomain& domain, const std::string& text)
{
    const QString value = QString::fromStdString(text);
    switch (domain.kind) {
    case DomainKind::choice:
        // The comparison is exact, so "Cash" is refused where "cash" is allowed.
        if (std::find(domain.choices.begin(), domain.choices.end(), text) == domain.choices.end())
            return Policy::Refusal {
                "22P02", "invalid input value for enum " + table + "_" + column + ": \"" + text + "\"", {}};
        return std::nullopt;
    case DomainKind::date:
        if (!validDate(value))
            return unreadable("date", text);
        return std::nullopt;
    case DomainKind::timestamp:
        if (!validTimestamp(value))
            return unreadable("timestamp", text);
        return std::nullopt;
    case DomainKind::reason:
        if (blank(value))
            return outOfRange(table, column, "must not be blank");
        return std::nullopt;
    default:
        // A text in a number column is refused even when it looks like a number: "12" is not
        // converted.
        return unreadable("double precision", text);
    }
}

Policy::Refusal markWithoutAssessment()
{
    return {"23502", "null value in column \"assessment_id\" of relation \"mark\" violates not-null constraint",
        "A mark stands in the assessment it is given for."};
}

// The rows of `table` named by `rowids`, one statement for each.
template <typename Check>
std::optional<Policy::Refusal> eachRow(
    Connection& connection, const std::string& sql, const std::vector<std::int64_t>& rowids, Check&& check)
{
    for (const std::int64_t rowid : rowids) {
        Statement row = connection.prepare(sql);
        row.bind(1, rowid);
        // A rowid that finds no row is passed over, not refused. This also means that a query
        // dropping a row through its joins would leave that row unchecked.
        if (!row.step())
            continue;
        // The first refusal ends the walk, so later rows are not read.
        if (auto refusal = check(row))
            return refusal;
    }
    return std::nullopt;
}

// A stored amount in cents, read as the number it is (finance::Money::fromNumber).
std::int64_t centsOf(const Statement& row, int column)
{
    // Limits are compared in whole cents, which suits money better than comparing doubles. NULL
    // counts as 0, as the sum over no allocations does.
    return row.isNull(column) ? 0 : finance::Money::fromNumber(row.real(column));
}

// The left joins keep a mark whose assessment or offering is not found; with inner joins it would
// yield no row and eachRow would skip it. A pupil belongs to the class through the current class
// or through an enrolment in it, so one who has moved on still passes by the enrolment.
std::optional<Policy::Refusal> refusedMarks(Connection& connection, const std::vector<std::int64_t>& rowids)
{
    // A mark stands in its assessment's sheet: one of no assessment (as older devices wrote them) is refused
    // however it is written, so only a delete still reaches such a row.
    const std::string sql = "SELECT m.assessment_id, m.score, a.max_score, o.sub_class_id, m.student_id, "
                            "CASE WHEN EXISTS (SELECT 1 FROM student s WHERE s.id = m.student_id AND "
                            "s.current_sub_class_id = o.sub_class_id) OR EXISTS (SELECT 1 FROM enrolment e WHERE "
                            "e.student_id = m.student_id AND e.sub_class_id = o.sub_class_id) THEN 1 ELSE 0 END "
                            "FROM mark m LEFT JOIN assessment a ON a.id = m.assessment_id LEFT JOIN subject_offering o "
                            "ON o.id = a.subject_offering_id WHERE m.rowid = ?1";
    return eachRow(connection, sql, rowids, [](const Statement& row) -> std::optional<Policy::Refusal> {
        if (row.isNull(0))
            return markWithoutAssessment();
        // The small margin forgives rounding in stored reals, so a score equal to the maximum
        // passes. A mark without a score is not compared.
        if (!row.isNull(1) && !row.isNull(2) && row.real(1) > row.real(2) + 1e-9)
            return outOfRange("mark", "score", "must be from 0 to the assessment's maximum score");
        // Without a class to compare with, the membership column is 0 for everybody, so the test
        // runs only when class and pupil are both known.
        if (!row.isNull(3) && !row.isNull(4) && row.integer(5) == 0)
            return outOfRange("mark", "student_id", "must name a pupil enrolled in the assessment's class");
        return std::nullopt;
    });
}

std::optional<Policy::Refusal> refusedAllocations(Connection& connection, const std::vector<std::int64_t>& rowids)
{
    // The rows are already stored, so both sums include the allocation being checked. They must be
    // compared with the full limits, not with what was left before the write.
    const std::string sql
        = "SELECT p.amount, (SELECT sum(x.amount) FROM payment_allocation x WHERE x.payment_id = "
          "a.payment_id), c.amount, c.waived_amount, (SELECT sum(y.amount) FROM payment_allocation y "
          "WHERE y.charge_id = a.charge_id), p.id, c.id, a.amount FROM payment_allocation a LEFT JOIN payment p "
          "ON p.id = a.payment_id LEFT JOIN student_fee_charge c ON c.id = a.charge_id "
          "WHERE a.rowid = ?1";
    return eachRow(connection, sql, rowids, [](const Statement& row) -> std::optional<Policy::Refusal> {
        // SQL's sum skips NULL, so an allocation without an amount would slip past the two limits
        // below.
        if (row.isNull(7))
            return outOfRange("payment_allocation", "amount", "must be given");
        // With a payment of 100 and allocations of 60 and 50, the sum of 110 is refused. The id is
        // tested first because a payment that is not found would read as 0 and refuse everything.
        if (!row.isNull(5) && centsOf(row, 1) > centsOf(row, 0))
            return outOfRange("payment_allocation", "amount", "must fit within what is left of its payment");
        // A charge of 100 with 30 waived has room for 70, so allocations adding up to 80 are
        // refused.
        if (!row.isNull(6) && centsOf(row, 4) > centsOf(row, 2) - centsOf(row, 3))
            return outOfRange("payment_allocation", "amount", "must fit within the open balance of its charge");
        return std::nullopt;
    });
}

std::optional<Policy::Refusal> refusedPayments(Connection& connection, const std::vector<std::int64_t>& rowids)
{
    const std::string sql = "SELECT p.amount, (SELECT sum(x.amount) FROM payment_allocation x WHERE x.payment_id = "
                            "p.id) FROM payment p WHERE p.rowid = ?1";
    return eachRow(connection, sql, rowids, [](const Statement& row) -> std::optional<Policy::Refusal> {
        if (row.isNull(0))
            return outOfRange("payment", "amount", "must be given");
        // This guards the other side of refusedAllocations: a payment lowered from 100 to 50 is
        // refused while 60 of it is allocated.
        if (centsOf(row, 1) > centsOf(row, 0))
            return outOfRange("payment", "amount", "must cover the allocations made of it");
        return std::nullopt;
    });
}

std::optional<Policy::Refusal> refusedCharges(Connection& connection, const std::vector<std::int64_t>& rowids)
{
    const std::string sql = "SELECT amount, waived_amount FROM student_fee_charge WHERE rowid = ?1";
    return eachRow(connection, sql, rowids, [](const Statement& row) -> std::optional<Policy::Refusal> {
        // A missing waiver counts as 0 and passes; a missing amount also counts as 0, so a waiver
        // above 0 is then refused.
        if (centsOf(row, 1) > centsOf(row, 0))
            return outOfRange("student_fee_charge", "waived_amount", "must be at most the charge's amount");
        return std::nullopt;
    });
}

// A card's file is "<school>/<pupil>/<name>", a safe object name.
std::optional<Policy::Refusal> refusedCardFiles(Connection& connection, const std::vector<std::int64_t>& rowids)
{
    const std::string sql = "SELECT pdf_path, school_id, student_id FROM report_card WHERE rowid = ?1";
    return eachRow(connection, sql, rowids, [](const Statement& row) -> std::optional<Policy::Refusal> {
        // A card may be stored before it has a file.
        if (row.isNull(0))
            return std::nullopt;
        const std::string path = row.text(0);
        const std::string folder
            = (row.isNull(1) ? std::string() : row.text(1)) + "/" + (row.isNull(2) ? std::string() : row.text(2)) + "/";
        // The folder ends in a slash, so for pupil "p1" a path under "p10" does not match. The
        // size test asks for a name after the folder, and a card lacking its school or pupil
        // cannot have a file.
        if (row.isNull(1) || row.isNull(2) || path.size() <= folder.size()
            || path.compare(0, folder.size(), folder) != 0 || objectPathProblem(path))
            return outOfRange(
                "report_card", "pdf_path", "must name a file in the folder of the card's school and pupil");
        return std::nullopt;
    });
}

std::optional<Policy::Refusal> refusedExemptions(Connection& connection, const std::vector<std::int64_t>& rowids)
{
    const std::string sql = "SELECT reason FROM student_fee_exemption WHERE rowid = ?1";
    return eachRow(connection, sql, rowids, [](const Statement& row) -> std::optional<Policy::Refusal> {
        // Only NULL is left to catch here: refusedValue judges a written text but lets NULL pass.
        if (row.isNull(0))
            return outOfRange("student_fee_exemption", "reason", "must not be blank");
        return std::nullopt;
    });
}

} // namespace

std::optional<Policy::Refusal> refusedValue(const std::string& table, const std::string& column, const SqlValue& value)
{
    const auto& domains = domainTable();
    const auto found = domains.find(table + "." + column);
    // NULL passes because a required column is judged on the stored row, where an omitted value
    // shows as well.
    if (found == domains.end() || std::holds_alternative<std::monostate>(value))
        return std::nullopt;
    if (const auto number = numberOf(value))
        return refusedNumber(table, column, found->second, *number);
    // NULL and numbers have been dealt with, so the value is read as text.
    return refusedText(table, column, found->second, std::get<std::string>(value));
}

std::optional<Policy::Refusal> refusedAssessmentCleared(Connection& connection, const std::string& table,
    const std::vector<std::int64_t>& rowids, const std::optional<SqlValue>& assessment)
{
    // An empty `assessment` means the update does not touch the column; only an explicit NULL goes
    // further.
    if (table != "mark" || !assessment || !std::holds_alternative<std::monostate>(*assessment))
        return std::nullopt;
    for (const std::int64_t rowid : rowids) {
        const auto held = connection.scalar("SELECT assessment_id FROM mark WHERE rowid = ?1", {SqlValue(rowid)});
        // A mark that held no assessment loses nothing here; refusedMarks refuses it later if the
        // stored row still has none.
        if (held && !std::holds_alternative<std::monostate>(*held))
            return markWithoutAssessment();
    }
    return std::nullopt;
}

std::optional<Policy::Refusal> refusedRows(
    Connection& connection, const std::string& table, const std::vector<std::int64_t>& rowids)
{
    if (rowids.empty())
        return std::nullopt;
    // A table not named below has no rule across rows and passes.
    if (table == "mark")
        return refusedMarks(connection, rowids);
    if (table == "payment_allocation")
        return refusedAllocations(connection, rowids);
    if (table == "payment")
        return refusedPayments(connection, rowids);
    if (table == "student_fee_charge")
        return refusedCharges(connection, rowids);
    if (table == "report_card")
        return refusedCardFiles(connection, rowids);
    if (table == "student_fee_exemption")
        return refusedExemptions(connection, rowids);
    return std::nullopt;
}

} // namespace quillora::backend::column_domains
