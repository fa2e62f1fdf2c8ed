/*
 * Supplies the figures of the overview pages as live streams, one per subject, read from the local
 * database for one school. The methods build an SQL query, bind the school id and watch it, so
 * that a new result flows through a mapping into an overview value. Most read a single row of
 * totals through watchRow(); attendance reads one row per class and sums them up afterwards. The
 * pupils' figures take an extra asynchronous step, because who owes comes from the fee ledger and
 * not from the query.
 */
#include "features/overview/data/overview_repository.h"

#include "core/state/async_map.h"
#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "features/finance/data/fee_ledger_repository.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::overview {

namespace {

// Matches a gender or sex column written "F", "female", "Male"...
QString isGender(const QString& column, const char* letter, const char* word)
{
    // With "gender", "f" and "female" this gives lower(gender) IN ('f', 'female'). A NULL column
    // matches neither word, so such a row counts for no gender but still counts in the totals.
    return u"lower(%1) IN ('%2', '%3')"_s.arg(column, QLatin1String(letter), QLatin1String(word));
}

// Turns the codes teacher and hod into 'teacher', 'hod' for use inside an SQL IN list.
QString quotedList(const QStringList& codes)
{
    QStringList quoted;
    for (const QString& code : codes)
        quoted << u'\'' + code + u'\'';
    return quoted.join(u", "_s);
}

// The first row of each result, or an empty row when there is none.
state::Stream<local::Row> watchRow(const local::DatabaseHandle& database, const QString& sql, local::Params params)
{
    return state::liveStream(database->watch(sql, std::move(params))).map([](const local::ResultSet& rows) {
        return rows.isEmpty() ? local::Row() : rows.first();
    });
}

// A count: a real number truncated toward zero; 0 for a missing or NULL column.
qint64 integerOf(const local::Row& row, QStringView column)
{
    const QVariant value = row[column];
    if (value.isNull())
        return 0;
    // Truncation drops the fraction on either side of zero: 2.9 gives 2 and -2.9 gives -2.
    if (value.typeId() == QMetaType::Double)
        return qint64(std::trunc(value.toDouble()));
    return value.toLongLong();
}

// An amount, with 0 for a missing or NULL column, as SUM gives over no rows.
double realOf(const local::Row& row, QStringView column)
{
    const QVariant value = row[column];
    return value.isNull() ? 0.0 : value.toDouble();
}

// What a charge still asks for: its amount less what was waived, against what payments settled of it.
const QString kChargeDue = u"COALESCE(c.amount, 0) - COALESCE(c.waived_amount, 0)"_s;
// Runs once per charge, and COALESCE turns a charge without payments into 0 instead of NULL. Like
// the amount due, it names the charge `c`, so a query that uses either must give
// student_fee_charge that alias.
const QString kChargePaid = u"COALESCE((SELECT SUM(a.amount) FROM payment_allocation a WHERE a.charge_id = c.id), 0)"_s;

// The row's counts with who owes as the fee ledger says (FeeLedger::statusFor, as the pupil list shows it): without a
// published fee nothing is known of fees.
QCoro::Task<StudentsOverview> studentsWithFees(QString schoolId, local::Row row)
{
    // Kept in the coroutine's own frame so that it lives through both waits. It is made without a
    // handle, so the handle given to OverviewRepository serves the count query only.
    const finance::FeeLedgerRepository fees;
    const finance::SchoolLedgers ledgers = co_await fees.schoolLedgers(schoolId);
    const bool evidence = co_await fees.hasEvidence(schoolId);
    StudentsOverview overview;
    overview.enrolled = integerOf(row, u"enrolled");
    overview.female = integerOf(row, u"female");
    overview.male = integerOf(row, u"male");
    overview.total = integerOf(row, u"total");
    overview.feesKnown = evidence;
    for (const finance::LedgerView& ledger : ledgers) {
        // The ledger's status decides, not the raw amounts. Only unpaid and partly paid count as
        // owing; other statuses leave the pupil among the rest.
        const finance::FeePaymentStatus status = finance::FeeLedger::statusFor(ledger, evidence);
        if (status == finance::FeePaymentStatus::notPaid || status == finance::FeePaymentStatus::partPaid)
            ++overview.owing;
    }
    // Found by subtraction: 40 pupils with 6 owing give 34. Read it together with feesKnown, which
    // says whether there is any fee evidence behind it.
    overview.paid = overview.total - overview.owing;
    co_return overview;
}

} // namespace

// Used in the staff query. A role in neither list counts towards the staff total alone, so a new
// role code needs a place here or below to show up in a group.
const QStringList kAdministrativeRoles {u"principal"_s, u"vice_principal"_s, u"proprietor"_s, u"secretary"_s,
    u"accountant"_s, u"school_it"_s, u"discipline_master"_s, u"guidance_counselor"_s};
const QStringList kTeachingRoles {u"teacher"_s, u"class_master"_s, u"hod"_s};

OverviewRepository::OverviewRepository(const local::DatabaseHandle& database)
    : m_database(database)
{
}

// Uses the app's shared database handle; the other constructor accepts a different one.
OverviewRepository::OverviewRepository()
    : OverviewRepository(local::powerSyncDb)
{
}

// Counts applications in one pass over the table. Pending covers both submitted and under review;
// another status, such as a refusal, appears in the total alone.
state::Stream<AdmissionsOverview> OverviewRepository::admissions(QString schoolId) const
{
    const QString sql = u"SELECT COUNT(*) AS total, "
                        "SUM(CASE WHEN status = 'accepted' THEN 1 ELSE 0 END) AS admitted, "
                        "SUM(CASE WHEN status IN ('submitted', 'under_review') THEN 1 ELSE 0 END) AS pending, "
                        "SUM(CASE WHEN %1 THEN 1 ELSE 0 END) AS female, SUM(CASE WHEN %2 THEN 1 ELSE 0 END) AS male "
                        "FROM admission_application WHERE school_id = ?"_s.arg(
                            isGender(u"gender"_s, "f", "female"), isGender(u"gender"_s, "m", "male"));
    return watchRow(m_database, sql, {std::move(schoolId)}).map([](const local::Row& row) {
        // The values are given by position, so their order must match the fields of the struct.
        // Without applications the sums are NULL and integerOf() makes them 0.
        return AdmissionsOverview {integerOf(row, u"admitted"), integerOf(row, u"female"), integerOf(row, u"male"),
            integerOf(row, u"pending"), integerOf(row, u"total")};
    });
}

// Runs in two steps: the query gives the head counts, then studentsWithFees() adds who owes. ?1 is
// a numbered parameter, so the one bound school id serves all four places.
state::Stream<StudentsOverview> OverviewRepository::students(QString schoolId) const
{
    // The counts of the fee tables only make the watch follow them: who owes is the fee ledger's to say, as in
    // the pupil list.
    const QString sql = u"SELECT COUNT(*) AS total, SUM(CASE WHEN status = 'enrolled' THEN 1 ELSE 0 END) AS enrolled, "
                        "SUM(CASE WHEN %1 THEN 1 ELSE 0 END) AS female, SUM(CASE WHEN %2 THEN 1 ELSE 0 END) AS male, "
                        "(SELECT COUNT(*) FROM student_fee_charge c WHERE c.school_id = ?1) AS charges, "
                        "(SELECT COUNT(*) FROM payment_allocation a WHERE a.school_id = ?1) AS allocations, "
                        "(SELECT COUNT(*) FROM fee_structure f WHERE f.school_id = ?1 AND f.is_published = 1) "
                        "AS published FROM student WHERE school_id = ?1"_s.arg(
                            isGender(u"gender"_s, "f", "female"), isGender(u"gender"_s, "m", "male"));
    // Each new row of counts works out the fees again. The school id is copied for both arguments
    // and not moved, because C++ does not fix which is evaluated first and the lambda needs it as
    // well.
    return state::asyncMap(watchRow(m_database, sql, {schoolId}),
        [schoolId](local::Row row) { return studentsWithFees(schoolId, std::move(row)); });
}

// Counts people, not role assignments: someone active as both principal and teacher adds 1 to the
// total, 1 to administrative and 1 to teaching, so the groups can add up to more than the total.
// CASE without ELSE gives NULL, which COUNT ignores. The inner join leaves out assignments whose
// person row is absent.
state::Stream<StaffOverview> OverviewRepository::staff(QString schoolId) const
{
    // Parents and pupils hold portal roles in the same table: they are not staff.
    const QString sql
        = u"SELECT COUNT(DISTINCT r.person_id) AS total, "
          "COUNT(DISTINCT CASE WHEN %1 THEN r.person_id END) AS female, "
          "COUNT(DISTINCT CASE WHEN r.role IN (%2) THEN r.person_id END) AS administrative, "
          "COUNT(DISTINCT CASE WHEN r.role IN (%3) THEN r.person_id END) AS teaching "
          "FROM role_assignment r JOIN person p ON p.id = r.person_id "
          "WHERE r.school_id = ? AND r.is_active = 1 AND r.role NOT IN ('parent', 'student')"_s.arg(
              isGender(u"p.sex"_s, "f", "female"), quotedList(kAdministrativeRoles), quotedList(kTeachingRoles));
    return watchRow(m_database, sql, {std::move(schoolId)}).map([](const local::Row& row) {
        return StaffOverview {integerOf(row, u"administrative"), integerOf(row, u"female"), integerOf(row, u"teaching"),
            integerOf(row, u"total")};
    });
}

// Tallies attendance by class: 4 records of which 3 are present give marked 4 and present 3.
// Grouping by id as well as name keeps two classes of the same name apart. The left join keeps
// records whose class row is absent.
state::Stream<AttendanceOverview> OverviewRepository::attendance(QString schoolId) const
{
    const QString sql = u"SELECT s.name AS class_name, COUNT(*) AS marked, "
                        "SUM(CASE WHEN a.status = 'present' THEN 1 ELSE 0 END) AS present "
                        "FROM attendance_record a LEFT JOIN sub_class s ON s.id = a.sub_class_id "
                        "WHERE a.school_id = ? GROUP BY a.sub_class_id, s.name ORDER BY s.name"_s;
    return state::liveStream(m_database->watch(sql, {std::move(schoolId)})).map([](const local::ResultSet& rows) {
        QList<ClassTally> classes;
        classes.reserve(rows.size());
        // A NULL class name becomes an empty text here, so those records still enter the summary.
        for (const local::Row& row : rows)
            classes.append({row[u"class_name"].toString(), integerOf(row, u"marked"), integerOf(row, u"present")});
        return summariseAttendance(classes);
    });
}

// Combines two tables in one row. The discipline count is a subquery of its own, so it is still
// reported when the school has no promotion decisions yet. It counts pupils, so two reported
// actions against one pupil add 1.
state::Stream<PromotionOverview> OverviewRepository::promotions(QString schoolId) const
{
    const QString sql = u"SELECT (SELECT COUNT(DISTINCT student_id) FROM disciplinary_action "
                        "WHERE school_id = ? AND status = 'reported') AS under_discipline, "
                        "SUM(CASE WHEN outcome = 'promote' THEN 1 ELSE 0 END) AS promoted, "
                        "SUM(CASE WHEN outcome = 'repeat' THEN 1 ELSE 0 END) AS failed, "
                        "SUM(CASE WHEN outcome IS NULL OR outcome = '' THEN 1 ELSE 0 END) AS undecided "
                        "FROM promotion_decision WHERE school_id = ?"_s;
    // The id is bound twice, once for each question mark in the query, so it is copied and not
    // moved.
    return watchRow(m_database, sql, {schoolId, schoolId}).map([](const local::Row& row) {
        return PromotionOverview {integerOf(row, u"failed"), integerOf(row, u"promoted"), integerOf(row, u"undecided"),
            integerOf(row, u"under_discipline")};
    });
}

// Works out due and paid per charge first, leaving out voided charges, then sums them beside the
// single row of the current year. Remaining adds up open charges only: one of 100 with 120 paid
// and one of 50 with nothing paid leave 50, as an overpayment does not lower another charge. If
// the current year starts on 1 September, debts from a year begun exactly one year earlier count
// as one year, and earlier ones as two or more.
state::Stream<FeesOverview> OverviewRepository::fees(QString schoolId) const
{
    // The current year is read here, from the data, so that every page agrees on what "last year" is. A school
    // without years still has its charges summed; only the counts by year stay at zero.
    const QString sql
        = u"WITH charge AS (SELECT c.student_id, c.academic_year_id, %1 AS due, %2 AS paid, "
          "COALESCE(y.starts_on, '') AS year_start FROM student_fee_charge c "
          "LEFT JOIN academic_year y ON y.id = c.academic_year_id WHERE c.school_id = ? AND c.voided_at IS NULL), "
          "current_year AS (SELECT COALESCE((SELECT starts_on FROM academic_year WHERE school_id = ? "
          "ORDER BY is_current DESC, starts_on DESC LIMIT 1), '') AS start) "
          "SELECT SUM(due) AS charged, SUM(paid) AS paid, "
          "SUM(CASE WHEN due > paid THEN due - paid ELSE 0 END) AS remaining, "
          "COUNT(DISTINCT CASE WHEN due > paid THEN student_id END) AS owing_students, "
          "COUNT(DISTINCT CASE WHEN due <= paid THEN student_id END) AS paid_students, "
          "COUNT(DISTINCT CASE WHEN due > paid AND year_start <> '' AND year_start < current_year.start "
          "AND year_start >= date(current_year.start, '-1 year') THEN student_id END) AS owing_one_year, "
          "COUNT(DISTINCT CASE WHEN due > paid AND year_start <> '' "
          "AND year_start < date(current_year.start, '-1 year') THEN student_id END) AS owing_two_plus "
          "FROM charge, current_year"_s.arg(kChargeDue, kChargePaid);
    return watchRow(m_database, sql, {schoolId, schoolId}).map([](const local::Row& row) {
        FeesOverview overview;
        overview.charged = realOf(row, u"charged");
        // The counts by age leave out the current year, and a charge whose year has no known start
        // is in neither of them, though it still counts in owingStudents.
        overview.owingOneYear = integerOf(row, u"owing_one_year");
        overview.owingStudents = integerOf(row, u"owing_students");
        overview.owingTwoYearsPlus = integerOf(row, u"owing_two_plus");
        overview.paid = realOf(row, u"paid");
        overview.paidStudents = integerOf(row, u"paid_students");
        overview.remaining = realOf(row, u"remaining");
        return overview;
    });
}

// Made on demand from the shared database handle and kept alive, so readers share one repository.
const state::Provider<std::shared_ptr<const OverviewRepository>> overviewRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const OverviewRepository>(); }, state::keepAlive);

} // namespace quillora::overview
