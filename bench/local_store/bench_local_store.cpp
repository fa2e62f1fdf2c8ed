// The local store against plain SQLite, on a school of 2,000 pupils, 60 classes, 15 subjects and six sequences
// (about 150,000 marks and 360,000 attendance rows):
//  - applying the school's rows through the sync applier, against plain inserts of the same rows in one transaction;
//  - one local write under 20 live queries, 5 of which read the written table: their re-runs against the bare
//    queries;
//  - 10,000 single-row local writes to a synced table (queued for upload) against the same writes to a local-only
//    table.
#include "core/async/run_task.h"
#include "data/demo/demo_school.h"
#include "data/local/database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::local;
using quillora::async::runTask;

namespace {

// Measures the local database class next to hand-written SQLite work in the same run, so the
// ratios come from one machine and one set of rows. school() generates the rows once, and
// preparedSchool() turns them into typed values for binding and into a download batch. The
// benchmarks keep their own stopwatches, give the library one manual time per iteration and leave
// averages and ratios in figures. main creates the Qt application first, because live queries
// deliver their results through its event loop, and prints figures last.
const demo::DemoSchool& school()
{
    static const demo::DemoSchool generated = demo::generateSchool({}, 2026);
    return generated;
}

// A value as SQLite binds it, converted ahead of the timing.
struct BoundValue {
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    double real = 0;
    QByteArray text;
};

// Holds the same rows in two forms. rows follows the order of school().tables, so
// plainInsertSeconds can use one index for both, and the values of a row follow the order of the
// table's columns.
struct PreparedSchool {
    std::vector<std::vector<std::vector<BoundValue>>> rows; // per table, per row, per column
    DownloadBatch batch;
};

const PreparedSchool& preparedSchool()
{
    // The conversion runs on the first call and later calls return the same object. Callers fetch
    // it before they start a timer, which keeps it out of the figures.
    static const PreparedSchool prepared = [] {
        PreparedSchool result;
        for (const auto& table : school().tables) {
            auto& rows = result.rows.emplace_back();
            rows.reserve(table.rows.size());
            for (const auto& row : table.rows) {
                auto& values = rows.emplace_back();
                for (const auto& value : row) {
                    BoundValue bound;
                    // An invalid QVariant reports UnknownType and stays a NULL. Types not listed
                    // are bound as their UTF-8 text, so a new column type that should bind as a
                    // number needs a case of its own.
                    switch (value.typeId()) {
                    case QMetaType::UnknownType:
                        break;
                    case QMetaType::Int:
                    case QMetaType::LongLong:
                        bound = {SQLITE_INTEGER, value.toLongLong(), 0, {}};
                        break;
                    case QMetaType::Double:
                        bound = {SQLITE_FLOAT, 0, value.toDouble(), {}};
                        break;
                    default:
                        bound = {SQLITE_TEXT, 0, 0, value.toString().toUtf8()};
                    }
                    values.push_back(std::move(bound));
                }
                result.batch.ops.push_back(
                    {DownloadOp::Kind::put, table.name, row.first().toString(), demo::rowJson(table, row)});
            }
        }
        return result;
    }();
    return prepared;
}

// DONE is accepted beside OK because sqlite3_step returns it for a finished INSERT. Other codes,
// SQLITE_ROW included, become an exception carrying the connection's error message.
void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// Plain SQLite: the same tables (without the upload-queue triggers), the same pragmas, one transaction.
double plainInsertSeconds(const QString& path)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    check(sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA cache_size = -8000;",
              nullptr, nullptr, nullptr),
        db);
    // The schema is created before the timer starts, so it costs nothing in the result, while
    // keeping the indexes up to date during the inserts does count.
    for (const auto& table : appSchema().tables) {
        check(sqlite3_exec(db, createTableStatement(table).toUtf8().constData(), nullptr, nullptr, nullptr), db);
        for (const auto& index : createIndexStatements(table))
            check(sqlite3_exec(db, index.toUtf8().constData(), nullptr, nullptr, nullptr), db);
    }
    const auto& prepared = preparedSchool();
    QElapsedTimer timer;
    timer.start();
    // One transaction means one commit for all the rows. Without it each INSERT would commit by
    // itself, and the reference would mostly measure commits.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (std::size_t t = 0; t < school().tables.size(); ++t) {
        const auto& table = school().tables[t];
        QStringList marks(table.columns.size(), u"?"_s);
        const QByteArray sql = (u"INSERT INTO "_s + table.name + u" ("_s + table.columns.join(u", "_s) + u") VALUES ("_s
            + marks.join(u", "_s) + u')')
                                   .toUtf8();
        sqlite3_stmt* stmt = nullptr;
        check(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), db);
        for (const auto& row : prepared.rows[t]) {
            for (int i = 0; i < int(row.size()); ++i) {
                const auto& value = row[std::size_t(i)];
                switch (value.type) {
                case SQLITE_INTEGER:
                    sqlite3_bind_int64(stmt, i + 1, value.integer);
                    break;
                case SQLITE_FLOAT:
                    sqlite3_bind_double(stmt, i + 1, value.real);
                    break;
                case SQLITE_TEXT:
                    // SQLITE_STATIC tells SQLite not to copy the text. The bytes belong to the
                    // static PreparedSchool, which outlives the statement.
                    sqlite3_bind_text(stmt, i + 1, value.text.constData(), int(value.text.size()), SQLITE_STATIC);
                    break;
                default:
                    // Bindings survive sqlite3_reset, so NULL has to be bound explicitly, or the
                    // previous row's value would be inserted again.
                    sqlite3_bind_null(stmt, i + 1);
                }
            }
            check(sqlite3_step(stmt), db);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    // Read after COMMIT, so the commit is included, and before closing, which is not.
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    sqlite3_close(db);
    return seconds;
}

std::map<std::string, double> figures;

void ApplyDownloadAgainstPlainInserts(benchmark::State& state)
{
    const auto& prepared = preparedSchool();
    double applier = 0;
    double plain = 0;
    for (auto _ : state) {
        // A new directory per iteration gives both loads an empty database. It is declared before
        // db, so db is destroyed before the directory is deleted.
        QTemporaryDir dir;
        plain += plainInsertSeconds(dir.filePath(u"plain.db"_s));
        Database db(dir.filePath(u"quillora.db"_s));
        runTask(db.waitForReady());
        // Copied before the timer starts, since applyDownload is given its batch by move and the
        // prepared one is needed again in the next iteration.
        DownloadBatch batch = prepared.batch;
        QElapsedTimer timer;
        timer.start();
        const ApplyResult result = runTask(db.applyDownload(std::move(batch)));
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        applier += seconds;
        state.SetIterationTime(seconds);
        if (result.puts != school().rowCount())
            state.SkipWithError("not every row was applied");
    }
    const double n = double(state.iterations());
    state.counters["rows"] = double(school().rowCount());
    state.counters["applier_s"] = applier / n;
    state.counters["plain_s"] = plain / n;
    // Higher is better for the applier: 2 s plain against 4 s applied gives 0.5. Both sums cover
    // the same iterations, so the count cancels out.
    state.counters["ratio"] = plain / applier;
    figures["apply ratio (plain time / applier time, at least 0.5)"] = plain / applier;
}

// readsMark is set by hand and must agree with the SQL, because RerunsAfterOneWrite uses it to
// decide which counter a result belongs to.
struct WatchedQuery {
    QString sql;
    Params params;
    bool readsMark;
};

// Five entries have readsMark set, and RerunsAfterOneWrite waits for that literal number, so
// adding or removing a query on mark means changing it there too.
std::vector<WatchedQuery> watchedQueries()
{
    const auto id = [](QStringView table, int row) { return school().table(table)->rows.at(std::size_t(row)).first(); };
    const QVariant schoolId = school().schoolId;
    return {
        {u"SELECT count(*) AS n, avg(score) AS mean FROM mark WHERE student_id = ?"_s, {id(u"student", 0)}, true},
        {u"SELECT assessment_id, avg(score) AS mean FROM mark WHERE school_id = ? GROUP BY assessment_id "
         "ORDER BY mean DESC LIMIT 10"_s,
            {schoolId}, true},
        {u"SELECT score, remark FROM mark WHERE assessment_id = ?"_s, {id(u"assessment", 0)}, true},
        {u"SELECT count(*) AS n FROM mark WHERE score < 10"_s, {}, true},
        {u"SELECT s.first_name, s.last_name, m.score FROM mark m JOIN student s ON s.id = m.student_id "
         "WHERE m.assessment_id = ? ORDER BY m.score DESC"_s,
            {id(u"assessment", 1)}, true},
        {u"SELECT id, first_name, last_name FROM student WHERE current_sub_class_id = ? ORDER BY last_name"_s,
            {id(u"sub_class", 0)}, false},
        {u"SELECT id, name FROM sub_class WHERE school_id = ? ORDER BY name"_s, {schoolId}, false},
        {u"SELECT id, name FROM subject WHERE school_id = ? ORDER BY name"_s, {schoolId}, false},
        {u"SELECT status, count(*) AS n FROM attendance_record WHERE on_date = ? GROUP BY status"_s, {u"2025-09-08"_s},
            false},
        {u"SELECT status, count(*) AS n FROM class_attendance_record WHERE sub_class_id = ? AND on_date = ? "
         "GROUP BY status"_s,
            {id(u"sub_class", 1), u"2025-09-09"_s}, false},
        {u"SELECT id, name, order_index FROM level ORDER BY order_index"_s, {}, false},
        {u"SELECT id, name FROM term WHERE academic_year_id = ?"_s, {id(u"academic_year", 0)}, false},
        {u"SELECT id, name, weight FROM sequence ORDER BY sort_order"_s, {}, false},
        {u"SELECT id, full_name FROM person ORDER BY full_name"_s, {}, false},
        {u"SELECT role, count(*) AS n FROM role_assignment WHERE school_id = ? GROUP BY role"_s, {schoolId}, false},
        {u"SELECT id, name, hod_person_id FROM department WHERE school_id = ?"_s, {schoolId}, false},
        {u"SELECT count(*) AS n FROM subject_offering WHERE sub_class_id = ?"_s, {id(u"sub_class", 2)}, false},
        {u"SELECT count(*) AS n FROM assessment WHERE sequence_id = ?"_s, {id(u"sequence", 0)}, false},
        {u"SELECT count(*) AS n FROM enrolment WHERE is_current = 1"_s, {}, false},
        {u"SELECT person_id, subject_id FROM teacher_subject WHERE school_id = ?"_s, {schoolId}, false},
    };
}

// Lets all the live queries deliver a first result, then times from the end of one UPDATE to the
// fifth re-run. The same five statements run through getAll on the same database are the
// reference.
void RerunsAfterOneWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    Database db(dir.filePath(u"quillora.db"_s));
    runTask(db.waitForReady());
    runTask(db.applyDownload(preparedSchool().batch));

    const auto queries = watchedQueries();
    std::vector<std::unique_ptr<LiveQuery>> live;
    int markRuns = 0;
    int otherRuns = 0;
    for (const auto& query : queries) {
        live.push_back(db.watch(query.sql, query.params));
        // readsMark is copied into the handler because query changes with the loop, while the two
        // counters are shared by reference.
        QObject::connect(live.back().get(), &LiveQuery::resultReady,
            [&, readsMark = query.readsMark] { ++(readsMark ? markRuns : otherRuns); });
        QObject::connect(live.back().get(), &LiveQuery::errorOccurred, [&] { state.SkipWithError("a query failed"); });
    }
    // The first results must be in before the measured loop, or a late one would be counted as a
    // re-run.
    while (markRuns + otherRuns < int(queries.size()))
        QCoreApplication::processEvents();

    const QVariant markId = school().table(u"mark")->rows.front().first();
    double rerun = 0;
    double bare = 0;
    double write = 0;
    int step = 0;
    for (auto _ : state) {
        // Cleared before the write, so that no result caused by it is wiped out.
        markRuns = 0;
        otherRuns = 0;
        QElapsedTimer timer;
        timer.start();
        // The score runs 1, 2, up to 19 and then 0, so consecutive iterations store a different
        // value in the same row.
        runTask(db.execute(u"UPDATE mark SET score = ?, updated_at = ? WHERE id = ?"_s,
            {double(++step % 20), u"2026-01-01T00:00:00Z"_s, markId}));
        const qint64 written = timer.nsecsElapsed();
        while (markRuns < 5)
            QCoreApplication::processEvents();
        const qint64 rerunDone = timer.nsecsElapsed();
        // A few more turns of the event loop let a surplus re-run, or one of a query that does not
        // read mark, show up before the check.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        if (markRuns != 5 || otherRuns != 0)
            state.SkipWithError("the wrong live queries re-ran");
        timer.restart();
        for (const auto& query : queries) {
            if (query.readsMark)
                benchmark::DoNotOptimize(runTask(db.getAll(query.sql, query.params)));
        }
        bare += double(timer.nsecsElapsed()) / 1e6;
        write += double(written) / 1e6;
        rerun += double(rerunDone - written) / 1e6;
        state.SetIterationTime(double(rerunDone - written) / 1e9);
    }
    const double n = double(state.iterations());
    state.counters["write_ms"] = write / n;
    state.counters["rerun_ms"] = rerun / n;
    state.counters["bare_ms"] = bare / n;
    state.counters["ratio"] = rerun / bare;
    figures["re-runs of the 5 watchers of the written table / bare queries"] = rerun / bare;
    figures["  re-run time of the 5 (ms)"] = rerun / n;
    figures["  bare time of the same 5 statements (ms)"] = bare / n;
}

// Awaits each write before starting the next, so the rows are written one by one. The nine values
// fit both INSERT statements of QueueCostOfSingleRowWrites by position. db and sql are references
// and must live until the task ends, which holds because runTask waits for it within the calling
// expression.
QCoro::Task<> insertRows(Database& db, const QString& sql, int count)
{
    for (int i = 0; i < count; ++i) {
        // The row number keeps ids unique while the modulo values repeat: i = 701 gives row-701,
        // conversation-1, person-1 and a last value of 2.
        const Params params {u"row-%1"_s.arg(i), u"conversation-%1"_s.arg(i % 50), u"person-%1"_s.arg(i % 700),
            QVariant(), u"person-1"_s, u"pending"_s, u"2026-01-01T00:00:00Z"_s, QVariant(), i % 3};
        co_await db.execute(sql, params);
    }
}

void QueueCostOfSingleRowWrites(benchmark::State& state)
{
    constexpr int writes = 10000;
    double queued = 0;
    double localOnly = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        Database db(dir.filePath(u"quillora.db"_s));
        runTask(db.waitForReady());
        QElapsedTimer timer;
        timer.start();
        runTask(insertRows(db,
            u"INSERT INTO conversation_invite (id, conversation_id, person_id, student_id, invited_by, status, "
            "created_at, updated_at, version) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            writes));
        const double synced = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        runTask(insertRows(db,
            u"INSERT INTO media_cache (id, cache_key, bucket, object_path, school_id, kind, fetched_at, "
            "last_used_at, pinned) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            writes));
        const double local = double(timer.nsecsElapsed()) / 1e9;
        // Counted after both loops, so the total also shows that the local-only writes added
        // nothing to the queue.
        const auto queue = runTask(db.get(u"SELECT count(*) AS n FROM ps_crud"_s));
        if (queue[u"n"].toInt() != writes)
            state.SkipWithError("the queue does not hold one row per write");
        queued += synced;
        localOnly += local;
        state.SetIterationTime(synced);
    }
    const double n = double(state.iterations());
    // For example, 6 s over 3 iterations is 2 s per 10,000 writes, or 200 us per write.
    state.counters["queued_us_per_write"] = queued / n / writes * 1e6;
    state.counters["local_only_us_per_write"] = localOnly / n / writes * 1e6;
    state.counters["ratio"] = queued / localOnly;
    figures["queue cost (queued writes time / local-only writes time)"] = queued / localOnly;
    figures["  per queued write (us)"] = queued / n / writes * 1e6;
    figures["  per local-only write (us)"] = localOnly / n / writes * 1e6;
}

} // namespace

// UseManualTime makes the library take the values given to SetIterationTime, so the set-up inside
// the loops is not reported as benchmark time.
BENCHMARK(ApplyDownloadAgainstPlainInserts)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(RerunsAfterOneWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);
BENCHMARK(QueueCostOfSingleRowWrites)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("school: %lld rows (%zu marks, %zu daily and %zu lesson attendance rows)\n",
        static_cast<long long>(school().rowCount()), school().table(u"mark")->rows.size(),
        school().table(u"attendance_record")->rows.size(), school().table(u"class_attendance_record")->rows.size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nfigures\n");
    for (const auto& [name, value] : figures)
        std::printf("  %-70s %10.3f\n", name.c_str(), value);
    return 0;
}
