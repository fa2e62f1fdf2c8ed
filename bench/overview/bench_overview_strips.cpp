// The six overview strips' live queries on the demonstration school of 2,000 pupils, 60 classes and 360,000 daily
// register marks, with 4,000 fee charges, 3,000 payment allocations, 500 applications and 2,000 promotion decisions
// added:
//  - each query's first result through the live query, against a plain SQLite COUNT(*) over the same table on its
//    own connection (the reference, measured in the same run);
//  - the re-run after one register (40 marks of one class and day) is saved, and, for the fee strip, after one
//    payment is recorded; a strip whose tables the write does not touch does not re-run at all;
//  - the attendance and fee queries once more without the store's indexes on their tables.
#include "support/demo_download.h"

#include "core/async/run_task.h"
#include "data/demo/demo_school.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/overview/data/overview_repository.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>

using namespace Qt::StringLiterals;
using namespace quillora;
using quillora::async::runTask;

namespace {

// Times the overview queries from subscription to first result, and from a finished write to the
// re-run it causes. school() builds one database for the whole process, with extra fee, payment,
// admission, promotion and discipline rows made in SQL. makeCase wraps each repository method in a
// StripCase, so StripQuery can treat the differently typed results alike, and Watched does the
// counting underneath. Writes made while measuring stay in the database, so tables grow a little
// from one case to the next. Means and ratios go into figures for main to print.
std::map<std::string, double> figures;

struct School {
    QTemporaryDir dir;
    local::DatabaseHandle handle;
    std::shared_ptr<local::Database> db;
    QString schoolId;
    QString classId;
    // Both counters go into the ids of new rows, so repeated writes do not collide.
    int registers = 0;
    int payments = 0;
};

School& school()
{
    static School* prepared = [] {
        auto* s = new School;
        const demo::DemoSchool generated = demo::generateSchool({}, 2026);
        s->schoolId = generated.schoolId;
        s->classId = generated.table(u"sub_class")->rows.front().first().toString();
        s->db = std::make_shared<local::Database>(s->dir.filePath(u"quillora.db"_s));
        runTask(s->db->waitForReady());
        local::DownloadBatch batch = bench::downloadOf(generated);
        runTask(s->db->applyDownload(std::move(batch)));
        const QString id = s->schoolId;
        // The order matters, as the allocations are selected from the charges inserted just
        // before. A charge is 55000 or 60000, and a row id ending in 0 marks a pupil with 5000
        // waived. Charge row ids with remainder 1, 2 or 3 by 4 get 40000, 50000 or 60000
        // allocated, and remainder 0 gets nothing. The 500 applications split into 125 per status.
        // The modulo signs are followed by a space because arg() reads a percent sign and a digit
        // as a placeholder.
        const QStringList extra {
            u"INSERT INTO student_fee_charge (id, school_id, student_id, academic_year_id, amount, waived_amount) "
            "SELECT 'fc-' || s.id || '-' || n.k, '%1', s.id, (SELECT id FROM academic_year LIMIT 1), 50000 + n.k * "
            "5000, "
            "CASE WHEN s.rowid % 10 = 0 THEN 5000 ELSE 0 END FROM student s, (SELECT 1 AS k UNION ALL SELECT 2) n"_s,
            u"INSERT INTO payment_allocation (id, school_id, payment_id, charge_id, amount) SELECT 'pa-' || c.id, "
            u"'%1', "
            "'pay-' || c.id, c.id, 30000 + (c.rowid % 4) * 10000 FROM student_fee_charge c WHERE c.rowid % 4 <> 0"_s,
            u"WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 500) INSERT INTO "
            "admission_application (id, school_id, status, gender) SELECT 'app-' || k, '%1', CASE k % 4 WHEN 0 THEN "
            "'accepted' WHEN 1 THEN 'submitted' WHEN 2 THEN 'under_review' ELSE 'rejected' END, CASE k % 2 WHEN 0 "
            "THEN 'F' ELSE 'male' END FROM n"_s,
            u"INSERT INTO promotion_decision (id, school_id, student_id, outcome) SELECT 'pd-' || id, '%1', id, "
            "CASE rowid % 5 WHEN 0 THEN 'repeat' WHEN 1 THEN NULL ELSE 'promote' END FROM student"_s,
            u"INSERT INTO disciplinary_action (id, school_id, student_id, status) SELECT 'da-' || id, '%1', id, "
            "'reported' FROM student WHERE rowid % 20 = 0"_s,
        };
        for (const QString& statement : extra)
            runTask(s->db->execute(statement.arg(id)));
        // Assigned once all rows are in place, so a repository built on the handle starts from the
        // complete school.
        s->handle.assign(s->db);
        return s;
    }();
    return *prepared;
}

// A plain SQLite COUNT(*) over `table` on a connection of its own, in milliseconds (mean of 20).
double plainCountMs(const QString& table)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(school().db->path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // A table name cannot be bound as a parameter, so it is joined into the SQL. Callers pass
    // fixed names from cases().
    const QByteArray sql = (u"SELECT COUNT(*) FROM "_s + table).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    QElapsedTimer timer;
    timer.start();
    constexpr int runs = 20;
    // COUNT(*) gives a single row, so one step does the whole count, and the reset makes the next
    // step count again. Opening and preparing stay outside the timer.
    for (int i = 0; i < runs; ++i) {
        sqlite3_step(stmt);
        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
        sqlite3_reset(stmt);
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6 / runs;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ms;
}

// A started live query that counts its results.
template <typename Record> struct Watched {
    explicit Watched(state::Stream<Record> stream)
        : source(std::move(stream).release())
    {
        // The callback holds this, so a Watched must not move once started. An error ends the
        // process, since waitFor would otherwise go on waiting for a result that does not come.
        source->start([this](Record) { ++results; }, [](std::exception_ptr) { std::abort(); });
    }
    void waitFor(int count)
    {
        while (results < count)
            QCoreApplication::processEvents();
    }
    std::unique_ptr<state::LiveSource<Record>> source;
    int results = 0;
};

QCoro::Task<> saveRegister()
{
    School& s = school();
    const int day = ++s.registers;
    // The 40 marks share one transaction, so they are committed together as one change, as when a
    // whole register is saved.
    co_await s.db->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        for (int i = 0; i < 40; ++i) {
            // The first call writes reg-1-0 to reg-1-39 for 2026-03-02. The day of the month stays
            // within 1 to 28, padded to two digits, so the date is valid however often this runs.
            // Pupils 0, 9, 18, 27 and 36 are absent and the other 35 present.
            const local::Params params {u"reg-%1-%2"_s.arg(day).arg(i), s.schoolId, u"pupil-%1"_s.arg(i), s.classId,
                u"2026-03-%1"_s.arg(day % 28 + 1, 2, 10, QChar(u'0')), i % 9 ? u"present"_s : u"absent"_s};
            co_await tx.execute(u"INSERT INTO attendance_record (id, school_id, student_id, sub_class_id, on_date, "
                                "status) VALUES (?, ?, ?, ?, ?, ?)"_s,
                params);
        }
    });
}

QCoro::Task<> recordPayment()
{
    School& s = school();
    const int n = ++s.payments;
    // The number makes the allocation and payment ids unique, while the charge is whichever one
    // the subquery returns first.
    const local::Params params {u"bench-pay-%1"_s.arg(n), s.schoolId, u"pay-bench-%1"_s.arg(n), 1000};
    co_await s.db->execute(u"INSERT INTO payment_allocation (id, school_id, payment_id, charge_id, amount) VALUES "
                           "(?, ?, ?, (SELECT id FROM student_fee_charge LIMIT 1), ?)"_s,
        params);
}

// Hides the record type of a strip behind plain functions, which lets strips with different
// results sit in one vector.
struct StripCase {
    const char* name;
    const char* table; // the reference's table
    // The time to the re-run that follows `write` (-1 when it does not re-run), and to the first result.
    std::function<double(const overview::OverviewRepository&, const std::function<QCoro::Task<>()>& write)> rerunMs;
    std::function<double(const overview::OverviewRepository&)> firstMs;
};

// Record must be the type that method streams. method is captured by value because the two
// functions outlive this call.
template <typename Record, typename Method> StripCase makeCase(const char* name, const char* table, Method method)
{
    StripCase strip {name, table, {}, {}};
    strip.firstMs = [method](const overview::OverviewRepository& repository) {
        QElapsedTimer timer;
        timer.start();
        // Subscribing happens inside the timer, so the figure covers the whole way from asking for
        // the stream to having a result.
        Watched<Record> watched((repository.*method)(school().schoolId));
        watched.waitFor(1);
        return double(timer.nsecsElapsed()) / 1e6;
    };
    strip.rerunMs
        = [method](const overview::OverviewRepository& repository, const std::function<QCoro::Task<>()>& write) {
              // Each measurement subscribes anew and takes the first result before writing, so a
              // second result can be put down to the write.
              Watched<Record> watched((repository.*method)(school().schoolId));
              watched.waitFor(1);
              runTask(write());
              // Started after the write has finished, which leaves the write's own time out of the
              // figure.
              QElapsedTimer timer;
              timer.start();
              // A query that does not read the written table is not re-run: give it a few event-loop turns to show it.
              for (int i = 0; i < 50 && watched.results < 2; ++i)
                  QCoreApplication::processEvents();
              // Still one result after up to 50 turns means the write did not trigger this query.
              // -1 cannot be mistaken for a time.
              if (watched.results < 2)
                  return -1.0;
              return double(timer.nsecsElapsed()) / 1e6;
          };
    return strip;
}

const std::vector<StripCase>& cases()
{
    using R = overview::OverviewRepository;
    // The positions are used elsewhere: StripQuery picks a case by its benchmark argument, and
    // WithoutIndexes takes attendance at 3 and fees at 5. Reordering or adding entries means
    // updating those and the DenseRange below.
    static const std::vector<StripCase> all {
        makeCase<overview::AdmissionsOverview>("admissions", "admission_application", &R::admissions),
        makeCase<overview::StudentsOverview>("students", "student", &R::students),
        makeCase<overview::StaffOverview>("staff", "role_assignment", &R::staff),
        makeCase<overview::AttendanceOverview>("attendance", "attendance_record", &R::attendance),
        makeCase<overview::PromotionOverview>("promotions", "promotion_decision", &R::promotions),
        makeCase<overview::FeesOverview>("fees", "student_fee_charge", &R::fees),
    };
    return all;
}

void StripQuery(benchmark::State& state)
{
    const StripCase& strip = cases()[std::size_t(state.range(0))];
    state.SetLabel(strip.name);
    const overview::OverviewRepository repository(school().handle);
    double first = 0;
    double reference = 0;
    double afterRegister = 0;
    double afterPayment = 0;
    for (auto _ : state) {
        const double ms = strip.firstMs(repository);
        first += ms;
        reference += plainCountMs(QString::fromLatin1(strip.table));
        // A strip that never re-runs adds -1 per iteration, so its mean is exactly -1.
        afterRegister += strip.rerunMs(repository, saveRegister);
        // Payments are tried on these two strips only; for the others afterPayment stays 0.
        if (std::string(strip.name) == "fees" || std::string(strip.name) == "students")
            afterPayment += strip.rerunMs(repository, recordPayment);
        state.SetIterationTime(ms / 1e3);
    }
    const double n = double(state.iterations());
    state.counters["first_ms"] = first / n;
    state.counters["count_ms"] = reference / n;
    state.counters["ratio"] = first / reference;
    const std::string name = strip.name;
    figures[name + ": first result (ms)"] = first / n;
    figures[name + ": / plain COUNT(*) of " + strip.table] = first / reference;
    figures[name + ": re-run after one register saved (ms, -1: not re-run)"] = afterRegister / n;
    // Zero means not measured. A strip that was tried but did not re-run has a negative sum and is
    // still reported.
    if (afterPayment != 0)
        figures[name + ": re-run after one payment recorded (ms)"] = afterPayment / n;
}

// The attendance and fee queries with the indexes the strips use dropped, against the same with them.
void WithoutIndexes(benchmark::State& state)
{
    const overview::OverviewRepository repository(school().handle);
    const std::vector<StripCase>& all = cases();
    const QStringList drop {u"DROP INDEX attendance_school_class_status"_s, u"DROP INDEX payment_allocation_charge"_s,
        u"DROP INDEX fee_charge_school"_s};
    // Index 0 holds attendance and index 1 holds fees, in both arrays.
    double withIndexes[2] = {0, 0};
    double without[2] = {0, 0};
    for (auto _ : state) {
        // Measured with the indexes first, then without them. The indexes are rebuilt at the end
        // of the iteration, because the next one starts by measuring with them and then drops them
        // again.
        withIndexes[0] += all[3].firstMs(repository);
        withIndexes[1] += all[5].firstMs(repository);
        for (const QString& statement : drop)
            runTask(school().db->execute(statement));
        without[0] += all[3].firstMs(repository);
        without[1] += all[5].firstMs(repository);
        state.SetIterationTime(without[0] / 1e3);
        // The statements come from the database's own schema, so the rebuilt indexes have their
        // normal definition. They are picked by text, and attendance_school matches as the start
        // of attendance_school_class_status, so an index added to the drop list needs a match here
        // as well.
        for (const auto& table : school().db->schema().tables)
            for (const QString& statement : local::createIndexStatements(table))
                if (statement.contains(u"attendance_school") || statement.contains(u"payment_allocation_charge")
                    || statement.contains(u"fee_charge_school"))
                    runTask(school().db->execute(statement));
    }
    const double n = double(state.iterations());
    figures["attendance without its index (ms)"] = without[0] / n;
    figures["attendance: without index / with"] = without[0] / withIndexes[0];
    figures["fees without their indexes (ms)"] = without[1] / n;
    figures["fees: without indexes / with"] = without[1] / withIndexes[1];
}

} // namespace

// DenseRange includes both ends, giving the arguments 0 to 5, one for each of the six cases.
BENCHMARK(StripQuery)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(WithoutIndexes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The first use of school() builds the database here, before any benchmark starts its timer.
    std::printf("school: %lld daily register marks, %lld fee charges, %lld allocations\n",
        runTask(school().db->get(u"SELECT COUNT(*) FROM attendance_record"_s)).value(0).toLongLong(),
        runTask(school().db->get(u"SELECT COUNT(*) FROM student_fee_charge"_s)).value(0).toLongLong(),
        runTask(school().db->get(u"SELECT COUNT(*) FROM payment_allocation"_s)).value(0).toLongLong());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nfigures\n");
    for (const auto& [name, value] : figures)
        std::printf("  %-70s %10.3f\n", name.c_str(), value);
    return 0;
}
