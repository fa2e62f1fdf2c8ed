// The daily register on the demonstration school (2,000 pupils, 60 classes, 60,000 register rows), with one class
// grown to 80 pupils:
//  - completing that class's day (markDay: 80 lookups and 80 inserts in one write transaction, queued for upload),
//    against the same statements run bare on a plain SQLite connection of its own in one transaction;
//  - completing the same day again (80 lookups, nothing written), against the same lookups run bare;
//  - the school's totals of a day (schoolDaySummary over every class), against the same statement run bare.
#include "support/loaded_demo.h"

#include "features/attendance/data/attendance_repository.h"

#include <QCoreApplication>
#include <QUuid>

#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;
using namespace quillora;
using quillora::async::runTask;

namespace {

// Times marking a day's attendance for one class, and the school-wide totals of a day, through the
// repository, and sets each against the same SQL stepped on a bare SQLite connection. Both
// benchmarks share one Register, built on first use, whose date counter gives every marking an
// unmarked day. Each adds up its own milliseconds and the reference's over the rounds, then stores
// averages and ratios in this map, which main hands to runBenchmarks. Marking must come before
// re-marking on the same date, since the second pass measures finding the rows the first one
// wrote.
std::map<std::string, double> figures;

// What the repository runs, for the bare reference.
const char* const kLookup = "SELECT id, status FROM attendance_record WHERE student_id = ? AND on_date = ? LIMIT 1";
// Six placeholders, with version fixed at 0; bareMarkDay binds them in this column order.
const char* const kInsert = "INSERT INTO attendance_record (id, school_id, student_id, sub_class_id, on_date, status, "
                            "version) VALUES (?, ?, ?, ?, ?, ?, 0)";
// The inner GROUP BY leaves one row per pupil, so duplicate records for a day cannot inflate roll
// or marked. MIN compares text: a pupil with both 'absent' and 'present' counts as absent. The
// left joins keep a class without pupils, with roll 0 and marked 0.
const char* const kSchoolDay = "SELECT c.id, c.name, COUNT(s.id) AS roll, COUNT(d.student_id) AS marked, "
                               "SUM(CASE WHEN d.status = 'absent' THEN 1 ELSE 0 END) AS absent, "
                               "SUM(CASE WHEN d.status = 'late' THEN 1 ELSE 0 END) AS late FROM sub_class c "
                               "LEFT JOIN student s ON s.current_sub_class_id = c.id "
                               "LEFT JOIN (SELECT student_id, MIN(status) AS status FROM attendance_record "
                               "WHERE on_date = ? GROUP BY student_id) d ON d.student_id = s.id "
                               "WHERE c.school_id = ? GROUP BY c.id ORDER BY c.name";

struct Register {
    bench::LoadedDemo demo;
    QString classId;
    QStringList pupils;
    QMap<QString, QString> exceptions;
    int days = 0;

    // The class is the first by name. Its pupils are read back after the update, in name order,
    // and the exceptions pick positions 3, 17 and 40, so the list must hold at least 41.
    Register()
    {
        classId = runTask(demo.db->get(u"SELECT id FROM sub_class ORDER BY name LIMIT 1"_s)).value(0).toString();
        runTask(demo.db->execute(
            u"UPDATE student SET current_sub_class_id = ? WHERE id IN (SELECT id FROM student ORDER BY id LIMIT 80)"_s,
            {classId}));
        for (const local::Row& row : runTask(demo.db->getAll(
                 u"SELECT id FROM student WHERE current_sub_class_id = ? ORDER BY last_name, first_name"_s, {classId})))
            pupils.append(row[u"id"].toString());
        exceptions = {{pupils[3], u"absent"_s}, {pupils[17], u"late"_s}, {pupils[40], u"excused"_s}};
    }

    // Gives 2027-01-01, then 2027-01-02 and so on. The counter lives as long as the Register, so
    // no date is handed out twice in a run.
    QString nextDate() { return QDate(2027, 1, 1).addDays(days++).toString(Qt::ISODate); }
};

Register& school()
{
    // Built at the first call rather than at static initialisation, so main's QCoreApplication
    // already exists; it is never deleted.
    static Register* prepared = new Register;
    return *prepared;
}

// The same lookups, and for an unmarked day the same inserts, in one transaction on a bare connection.
double bareMarkDay(const QString& date, bool inserts)
{
    Register& s = school();
    return s.demo.bare([&](sqlite3* connection) {
        // Takes the write lock at the start, for the lookup-only pass as well.
        sqlite3_exec(connection, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* lookup = nullptr;
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(connection, kLookup, -1, &lookup, nullptr);
        sqlite3_prepare_v2(connection, kInsert, -1, &insert, nullptr);
        const QByteArray day = date.toUtf8();
        const QByteArray schoolId = s.demo.schoolId.toUtf8();
        const QByteArray classId = s.classId.toUtf8();
        for (const QString& pupil : s.pupils) {
            const QByteArray id = pupil.toUtf8();
            sqlite3_bind_text(lookup, 1, id.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(lookup, 2, day.constData(), -1, SQLITE_TRANSIENT);
            const bool found = sqlite3_step(lookup) == SQLITE_ROW;
            // A statement must be reset before it can be bound again for the next pupil.
            sqlite3_reset(lookup);
            if (found || !inserts)
                continue;
            const QByteArray row = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
            // A pupil who is not among the exceptions is written as present.
            const QByteArray status = s.exceptions.value(pupil, u"present"_s).toUtf8();
            // SQLite numbers parameters from 1, hence the increment before use: the row id goes to
            // 1 and the status to 6.
            for (int i = 0; const QByteArray* value : {&row, &schoolId, &id, &classId, &day, &status})
                sqlite3_bind_text(insert, ++i, value->constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(lookup);
        sqlite3_finalize(insert);
        sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr);
    });
}

double timed(QCoro::Task<> task)
{
    QElapsedTimer timer;
    timer.start();
    runTask(std::move(task));
    return double(timer.nsecsElapsed()) / 1e6;
}

void MarkClassOf80(benchmark::State& state)
{
    Register& s = school();
    const attendance::AttendanceRepository repository;
    double first = 0;
    double again = 0;
    double bareFirst = 0;
    double bareAgain = 0;
    for (auto _ : state) {
        const QString date = s.nextDate();
        const double ms = timed(repository.markDay(date, s.exceptions, s.pupils, s.demo.schoolId, s.classId));
        first += ms;
        again += timed(repository.markDay(date, s.exceptions, s.pupils, s.demo.schoolId, s.classId));
        // The reference needs a date of its own: on the repository's date the lookups would find
        // rows and skip the inserts.
        const QString bareDate = s.nextDate();
        bareFirst += bareMarkDay(bareDate, true);
        bareAgain += bareMarkDay(bareDate, false);
        // Google Benchmark expects seconds, so 20 ms is passed as 0.02. Only the first marking is
        // reported as the iteration's time; the other three passes reach the figures alone.
        state.SetIterationTime(ms / 1e3);
    }
    const double n = double(state.iterations());
    figures["mark a class of 80 (ms)"] = first / n;
    // Both totals cover the same rounds, so the count cancels out: 200 ms against 50 ms gives 4.
    figures["mark a class of 80 / bare statements"] = first / bareFirst;
    figures["mark the same day again, nothing changes (ms)"] = again / n;
    figures["mark the same day again / bare lookups"] = again / bareAgain;
}

void DayTotals(benchmark::State& state)
{
    Register& s = school();
    const attendance::AttendanceRepository repository;
    const QString date = u"2025-09-08"_s;
    double app = 0;
    double bare = 0;
    std::size_t classes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        classes = runTask(repository.schoolDaySummary(date, s.demo.schoolId)).size();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        app += ms;
        bare += s.demo.bare([&](sqlite3* connection) {
            // The values follow the statement's placeholders: the date for the inner query, then
            // the school.
            bench::stepAll(connection, kSchoolDay, {date.toUtf8(), s.demo.schoolId.toUtf8()});
        });
        state.SetIterationTime(ms / 1e3);
    }
    const double n = double(state.iterations());
    // The class count from the last round becomes part of the figure's name.
    figures["the school's day totals, " + std::to_string(classes) + " classes (ms)"] = app / n;
    figures["the school's day totals / bare statement"] = app / bare;
}

} // namespace

// Manual time keeps the bare reference runs, which share the loop, out of the reported time. Ten
// rounds use two dates each, 20 in all.
BENCHMARK(MarkClassOf80)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(DayTotals)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(
        argc, argv,
        [] {
            std::printf("school: %lld pupils, %lld register rows, class of %lld\n",
                runTask(school().demo.db->get(u"SELECT COUNT(*) FROM student"_s)).value(0).toLongLong(),
                runTask(school().demo.db->get(u"SELECT COUNT(*) FROM attendance_record"_s)).value(0).toLongLong(),
                qlonglong(school().pupils.size()));
        },
        figures);
}
