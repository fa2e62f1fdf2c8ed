/*
 * Stores and reads daily attendance in the local database. Both writing methods look up the
 * pupil's row of the day and then update or insert it inside one transaction, through the same two
 * helpers. The one-time reads run a query and turn its rows into plain value lists, while the
 * class list is a live stream. A pupil without a row for a day counts as not marked, which is
 * different from any status.
 */
#include "features/attendance/data/attendance_repository.h"

#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "features/attendance/domain/attendance_status.h"

using namespace Qt::StringLiterals;

namespace quillora::attendance {

namespace {

// The id serves the update of the row, and the status lets markDay skip pupils whose mark is
// unchanged.
const QString kLookup = u"SELECT id, status FROM attendance_record WHERE student_id = ? AND on_date = ? LIMIT 1"_s;
// The placeholders stand for school, pupil, class, date and status, in the order store passes
// them. The database makes the id itself, and a new row starts at version 0.
const QString kInsert = u"INSERT INTO attendance_record (id, school_id, student_id, sub_class_id, on_date, status, "
                        "version) VALUES (uuid(), ?, ?, ?, ?, ?, 0)"_s;

// A pupil's status of the day: one value even where two devices each stored a row.
const QString kDay = u"SELECT s.id, s.first_name, s.last_name, (SELECT a.status FROM attendance_record a "
                     "WHERE a.student_id = s.id AND a.on_date = ? LIMIT 1) AS status FROM student s "
                     "WHERE s.current_sub_class_id = ? ORDER BY s.last_name, s.first_name"_s;

// The left join keeps pupils without any record: their joined columns are null, so the sums and
// the total come out as 0. The join goes by pupil alone, so records of all dates count, including
// those stored under another class. Three days present and one late give present 3, late 1 and
// total 4.
const QString kSummary = u"SELECT s.first_name, s.last_name, "
                         "SUM(CASE WHEN a.status = 'present' THEN 1 ELSE 0 END) AS present, "
                         "SUM(CASE WHEN a.status = 'absent' THEN 1 ELSE 0 END) AS absent, "
                         "SUM(CASE WHEN a.status = 'late' THEN 1 ELSE 0 END) AS late, "
                         "SUM(CASE WHEN a.status = 'excused' THEN 1 ELSE 0 END) AS excused, COUNT(a.id) AS total "
                         "FROM student s LEFT JOIN attendance_record a ON a.student_id = s.id "
                         "WHERE s.current_sub_class_id = ? GROUP BY s.id ORDER BY s.last_name, s.first_name"_s;

// The inner query first reduces each pupil to one row for the day; otherwise a pupil with two
// stored rows would count twice in the roll. MIN compares the texts, so 'absent' and 'late'
// together count as one absence. COUNT(d.student_id) skips nulls and thus counts only the marked
// pupils. The date comes before the school in the parameters.
const QString kSchoolDay = u"SELECT c.id, c.name, COUNT(s.id) AS roll, COUNT(d.student_id) AS marked, "
                           "SUM(CASE WHEN d.status = 'absent' THEN 1 ELSE 0 END) AS absent, "
                           "SUM(CASE WHEN d.status = 'late' THEN 1 ELSE 0 END) AS late FROM sub_class c "
                           "LEFT JOIN student s ON s.current_sub_class_id = c.id "
                           "LEFT JOIN (SELECT student_id, MIN(status) AS status FROM attendance_record "
                           "WHERE on_date = ? GROUP BY student_id) d ON d.student_id = s.id "
                           "WHERE c.school_id = ? GROUP BY c.id ORDER BY c.name"_s;

const QString kClasses = u"SELECT id, name FROM sub_class WHERE school_id = ? ORDER BY name"_s;

QString fullName(const local::Row& row)
{
    // Trimming removes the joining space when the first or the last name is missing.
    return (row[u"first_name"].toString() + u' ' + row[u"last_name"].toString()).trimmed();
}

// Inserts the pupil's row of the day, or sets the status (and, when given, the class) of the row found.
QCoro::Task<> store(local::WriteContext& tx, const std::optional<local::Row>& found, const QString& date,
    const QString& schoolId, const QString& status, const QString& studentId, const QString& classId, bool moveClass)
{
    if (!found) {
        // A new row takes the given class whatever moveClass says; the flag matters only for a row
        // that exists.
        auto inserting = tx.execute(kInsert, local::makeParams(schoolId, studentId, classId, date, status));
        co_await std::move(inserting);
        co_return;
    }
    auto updating = moveClass ? tx.execute(u"UPDATE attendance_record SET status = ?, sub_class_id = ? WHERE id = ?"_s,
                        local::makeParams(status, classId, (*found)[u"id"]))
                              : tx.execute(u"UPDATE attendance_record SET status = ? WHERE id = ?"_s,
                                  local::makeParams(status, (*found)[u"id"]));
    co_await std::move(updating);
}

// Reads through the open transaction, so the write that follows acts on the same state of the data
// that was read.
QCoro::Task<std::optional<local::Row>> lookUp(local::WriteContext& tx, const QString& studentId, const QString& date)
{
    auto looking = tx.getOptional(kLookup, local::makeParams(studentId, date));
    co_return co_await std::move(looking);
}

QCoro::Task<local::ResultSet> rowsOf(const QString& sql, local::Params params)
{
    auto reading = local::powerSyncDb->getAll(sql, std::move(params));
    co_return co_await std::move(reading);
}

} // namespace

// The arguments are taken by value because the work goes on after the caller has been suspended or
// has moved on. The lambda refers to these copies, which live in the coroutine's frame until the
// transaction has been awaited.
QCoro::Task<> AttendanceRepository::setStatus(
    QString date, QString schoolId, QString status, QString studentId, QString classId) const
{
    auto writing = local::powerSyncDb->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        auto looking = lookUp(tx, studentId, date);
        const std::optional<local::Row> row = co_await std::move(looking);
        // With false, correcting a single status leaves an existing row under the class it was
        // recorded for.
        auto storing = store(tx, row, date, schoolId, status, studentId, classId, false);
        co_await std::move(storing);
    });
    co_await std::move(writing);
}

// Saves a whole register in one transaction, so a failure part of the way leaves none of the day's
// marks half stored. registerFor yields the pairs of pupil and status to write.
QCoro::Task<> AttendanceRepository::markDay(
    QString date, QMap<QString, QString> marked, QStringList pupils, QString schoolId, QString classId) const
{
    // Without pupils there is nothing to store, and no transaction is opened.
    if (pupils.isEmpty())
        co_return;
    const Register day = registerFor(marked, pupils);
    auto writing = local::powerSyncDb->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        for (const auto& [studentId, status] : day) {
            auto looking = lookUp(tx, studentId, date);
            const std::optional<local::Row> row = co_await std::move(looking);
            // An unchanged status causes no write, so saving the same register twice does not
            // queue its rows for upload again. Such a row also keeps its class.
            if (row && (*row)[u"status"].toString() == status)
                continue;
            // With true, a row whose status changes is also moved to the class this register was
            // taken in.
            auto storing = store(tx, row, date, schoolId, status, studentId, classId, true);
            co_await std::move(storing);
        }
    });
    co_await std::move(writing);
}

QCoro::Task<QList<DayAttendance>> AttendanceRepository::dayAttendance(QString date, QString classId) const
{
    // The date goes first because the subquery for the status stands before the class condition in
    // the statement.
    auto reading = rowsOf(kDay, local::makeParams(date, classId));
    const local::ResultSet rows = co_await std::move(reading);
    QList<DayAttendance> day;
    day.reserve(rows.size());
    for (const local::Row& row : rows) {
        // A null status, from a missing row, becomes an empty optional, so callers can tell a
        // pupil not yet marked from one with a status.
        const QVariant status = row[u"status"];
        day.append(
            {row[u"id"].toString(), fullName(row), status.isNull() ? std::nullopt : std::optional(status.toString())});
    }
    co_return day;
}

QCoro::Task<QList<AttendanceSummary>> AttendanceRepository::summary(QString classId) const
{
    auto reading = rowsOf(kSummary, local::makeParams(classId));
    const local::ResultSet rows = co_await std::move(reading);
    QList<AttendanceSummary> summaries;
    summaries.reserve(rows.size());
    for (const local::Row& row : rows) {
        // The values are assigned by position, so their order must follow the fields of
        // AttendanceSummary; as most are plain counts, a swap would compile unnoticed.
        summaries.append({fullName(row), row[u"present"].toInt(), row[u"absent"].toInt(), row[u"late"].toInt(),
            row[u"excused"].toInt(), row[u"total"].toInt()});
    }
    co_return summaries;
}

QCoro::Task<QList<ClassDaySummary>> AttendanceRepository::schoolDaySummary(QString date, QString schoolId) const
{
    auto reading = rowsOf(kSchoolDay, local::makeParams(date, schoolId));
    const local::ResultSet rows = co_await std::move(reading);
    QList<ClassDaySummary> classes;
    classes.reserve(rows.size());
    for (const local::Row& row : rows) {
        // The number of pupils still to be marked follows from the first two counts: a roll of 25
        // with 20 marked leaves 5.
        classes.append({row[u"name"].toString(), row[u"roll"].toInt(), row[u"marked"].toInt(), row[u"absent"].toInt(),
            row[u"late"].toInt()});
    }
    co_return classes;
}

// Unlike the reads above, this query stays active: it runs again when the class table changes, and
// each result is turned into a fresh list of options.
state::Stream<QList<ClassOption>> AttendanceRepository::watchClasses(QString schoolId) const
{
    return state::liveStream(local::powerSyncDb->watch(kClasses, {std::move(schoolId)}))
        .map([](const local::ResultSet& rows) {
            QList<ClassOption> classes;
            classes.reserve(rows.size());
            for (const local::Row& row : rows)
                classes.append({row[u"id"].toString(), row[u"name"].toString()});
            return classes;
        });
}

} // namespace quillora::attendance
