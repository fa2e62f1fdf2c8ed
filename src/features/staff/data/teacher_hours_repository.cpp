/*
 * Joins a department's teachers with the periods found in their registers. A call for a department
 * makes up to three reads, one after another: the school's period length, the teachers, then the
 * registers of just those teachers. The register rows are tallied in memory and matched back to
 * the teachers by person id. Both public reads first check that the database is ready and
 * assigned.
 */
#include "features/staff/data/teacher_hours_repository.h"

#include "data/local/power_sync_db.h"

using namespace Qt::StringLiterals;

namespace quillora::staff {

namespace {

namespace hours = domain::staff;

// The placeholders take the school, then the department. The join gives one row per offering, so
// DISTINCT is needed: a teacher with one subject in two classes would otherwise have that subject
// listed twice. The EXISTS clause drops an offering whose subject the teacher does not hold.
const QString kTeachersQuery
    = u"SELECT p.id, p.full_name, p.school_email, p.phone, GROUP_CONCAT(DISTINCT s.name) AS subjects, "
      "GROUP_CONCAT(DISTINCT c.name) AS classes FROM subject_offering o "
      "JOIN subject s ON s.id = o.subject_id JOIN sub_class c ON c.id = o.sub_class_id "
      "JOIN person p ON p.id = o.teacher_person_id "
      "WHERE o.school_id = ? AND s.department_id = ? AND o.teacher_person_id IS NOT NULL "
      "AND EXISTS (SELECT 1 FROM teacher_subject ts WHERE ts.person_id = o.teacher_person_id "
      "AND ts.subject_id = o.subject_id) "
      "GROUP BY p.id ORDER BY p.full_name"_s;

// One line per teacher, day and period (a register holds a row per pupil).
QString registersQuery(qsizetype teachers)
{
    // One placeholder per teacher, so three teachers give "?, ?, ?". The caller must bind the
    // school, the two dates and then exactly this many ids, in that order.
    QStringList marks(teachers, u"?"_s);
    // A NULL is_extra counts as 0, and a single row marked extra makes the whole period extra.
    return u"SELECT teacher_person_id, on_date, period, MAX(COALESCE(is_extra, 0)) AS extra "
           "FROM class_attendance_record WHERE school_id = ? AND on_date >= ? AND on_date <= ? "
           "AND teacher_person_id IN ("_s
        + marks.join(u", "_s) + u") GROUP BY teacher_person_id, on_date, period"_s;
}

// Only NULL becomes none; an empty text stays a present, empty value.
std::optional<QString> textOrNone(const QVariant& value)
{
    return value.isNull() ? std::nullopt : std::optional(value.toString());
}

} // namespace

// Both arguments are kept as references, so they must outlive the repository. A database that
// becomes ready after construction is therefore seen by the next call.
TeacherHoursRepository::TeacherHoursRepository(const local::DatabaseHandle& database, const local::ReadyFlag& ready)
    : m_database(database)
    , m_ready(ready)
{
}

TeacherHoursRepository::TeacherHoursRepository()
    : TeacherHoursRepository(local::powerSyncDb, local::powerSyncReady)
{
}

QCoro::Task<int> TeacherHoursRepository::periodMinutes(QString schoolId) const
{
    if (!m_ready || !m_database.isAssigned())
        co_return hours::periodMinutesOr45(std::nullopt);
    auto reading = m_database->getOptional(u"SELECT tt_period_minutes FROM school WHERE id = ?"_s, {schoolId});
    const std::optional<local::Row> row = co_await reading;
    // A school without a row and a NULL column both end as a null value here, and so get the
    // default length.
    const QVariant stored = row ? (*row)[u"tt_period_minutes"] : QVariant();
    co_return hours::periodMinutesOr45(stored.isNull() ? std::nullopt : std::optional(stored.toLongLong()));
}

QCoro::Task<QList<TeacherHours>> TeacherHoursRepository::forDepartment(
    QString departmentId, QString from, QString schoolId, QString to) const
{
    if (!m_ready || !m_database.isAssigned())
        co_return {};
    auto minutesRead = periodMinutes(schoolId);
    const int minutes = co_await minutesRead;
    auto teachersRead = m_database->getAll(kTeachersQuery, {schoolId, departmentId});
    const local::ResultSet teachers = co_await teachersRead;
    // With no teachers the next query would have an empty IN list and nothing to report.
    if (teachers.isEmpty())
        co_return {};
    // The order must match the placeholders of registersQuery: school, first day, last day, then
    // the teacher ids.
    local::Params params {schoolId, from, to};
    for (const local::Row& teacher : teachers)
        params.append(teacher[u"id"]);
    auto registersRead = m_database->getAll(registersQuery(teachers.size()), params);
    const local::ResultSet registers = co_await registersRead;
    QList<hours::RegisterMark> marks;
    marks.reserve(registers.size());
    for (const local::Row& row : registers)
        marks.append({row[u"teacher_person_id"].toString(), row[u"on_date"].toString(), row[u"period"].toInt(),
            row[u"extra"].toInt() != 0});
    const QHash<QString, hours::RegisterTally> tallies = hours::tallyRegisters(marks);
    QList<TeacherHours> rows;
    rows.reserve(teachers.size());
    for (const local::Row& teacher : teachers) {
        // A teacher without registers has no entry in the hash and gets a default-constructed
        // tally, so the teacher is still listed. The rows keep the name order of the query.
        const hours::RegisterTally tally = tallies.value(teacher[u"id"].toString());
        rows.append({teacher[u"full_name"].toString(), tally.periods, tally.extraPeriods, minutes,
            teacher[u"subjects"].toString(), teacher[u"classes"].toString(), tally.lastTaken,
            textOrNone(teacher[u"school_email"]), textOrNone(teacher[u"phone"])});
    }
    co_return rows;
}

} // namespace quillora::staff
