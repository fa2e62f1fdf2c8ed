// A teacher's live views on the demonstration school (2,000 pupils, 60 classes, 15 subjects, six sequences):
//  - watchStructureForTeacher and watchSubjectsForTeacher, from the call to the first mapped list, against a plain
//    SQLite query (C API, own connection) of the rows they choose from (the school's levels joined to their
//    classes, and its subjects joined to their offerings and classes), and against their own statement run on
//    that connection;
//  - one teaching-assignment save (150 offerings get a teacher in one transaction) under the four subject and
//    class views: how often each re-runs (it must be once) and the save's time.
#include "support/demo_download.h"

#include "core/async/run_task.h"
#include "data/demo/demo_school.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/academics/data/academics_repository.h"
#include "features/classes/data/class_structure_repository.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;
using namespace quillora;
using quillora::async::runTask;

namespace {

const demo::DemoSchool& school()
{
    static const demo::DemoSchool generated = demo::generateSchool({}, 2026);
    return generated;
}

// The demonstration school in a local database, through the sync applier.
struct LoadedSchool {
    QTemporaryDir dir;
    std::shared_ptr<local::Database> db;
    local::DatabaseHandle handle;
    local::ReadyFlag ready;

    LoadedSchool()
    {
        db = std::make_shared<local::Database>(dir.filePath(u"quillora.db"_s));
        runTask(db->waitForReady());
        local::DownloadBatch batch = bench::downloadOf(school());
        runTask(db->applyDownload(std::move(batch)));
        handle.assign(db);
        ready.set();
    }
};

LoadedSchool& loaded()
{
    static LoadedSchool instance;
    return instance;
}

// A teacher of the first subject who heads no department.
QString teacherId()
{
    return school().table(u"teacher_subject")->rows.at(1).at(2).toString();
}

// Seconds from starting `stream` to its first value; the value's size in `count`.
template <typename T> double firstValueSeconds(state::Stream<T> stream, qsizetype& count)
{
    QElapsedTimer timer;
    timer.start();
    auto source = std::move(stream).release();
    bool done = false;
    source->start(
        [&](T value) {
            count = value.size();
            done = true;
        },
        [&](std::exception_ptr) { done = true; });
    while (!done)
        QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e9;
}

// A plain read-only connection to the same file, its schema already read.
sqlite3* plainConnection()
{
    static sqlite3* const db = [] {
        sqlite3* opened = nullptr;
        sqlite3_open_v2(loaded().db->path().toUtf8().constData(), &opened, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(opened, "SELECT count(*) FROM level", nullptr, nullptr, nullptr);
        return opened;
    }();
    return db;
}

// Seconds to prepare `sql` and step through every row on the plain connection; the rows in `count`.
double plainQuerySeconds(const QByteArray& sql, qsizetype& count, int personBinds = 0)
{
    sqlite3* const db = plainConnection();
    const QByteArray schoolId = school().schoolId.toUtf8();
    const QByteArray person = teacherId().toUtf8();
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, schoolId.constData(), int(schoolId.size()), SQLITE_STATIC);
    for (int i = 0; i < personBinds; ++i)
        sqlite3_bind_text(stmt, 2 + i, person.constData(), int(person.size()), SQLITE_STATIC);
    count = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
        ++count;
    }
    sqlite3_finalize(stmt);
    return double(timer.nsecsElapsed()) / 1e9;
}

std::map<std::string, double> figures;

// The view against the rows it chooses from (`plainSql`), and against its own statement run bare.
template <typename Watch>
void againstPlain(benchmark::State& state, Watch watch, const char* plainSql, const QString& viewSql, int personBinds,
    const std::string& name)
{
    double view = 0;
    double plain = 0;
    double bare = 0;
    qsizetype viewCount = 0;
    qsizetype plainCount = 0;
    qsizetype bareCount = 0;
    for (auto _ : state) {
        const double seconds = firstValueSeconds(watch(), viewCount);
        view += seconds;
        plain += plainQuerySeconds(plainSql, plainCount);
        bare += plainQuerySeconds(viewSql.toUtf8(), bareCount, personBinds);
        state.SetIterationTime(seconds);
    }
    const double n = double(state.iterations());
    state.counters["view_ms"] = view / n * 1e3;
    state.counters["plain_ms"] = plain / n * 1e3;
    state.counters["ratio"] = view / plain;
    figures[name + ": first list / plain query (time ratio)"] = view / plain;
    figures[name + ":   first list (ms; " + std::to_string(viewCount) + " items)"] = view / n * 1e3;
    figures[name + ":   plain query (ms; " + std::to_string(plainCount) + " rows)"] = plain / n * 1e3;
    figures[name + ": first list / its statement run bare (time ratio)"] = view / bare;
    figures[name + ":   its statement run bare (ms; " + std::to_string(bareCount) + " rows)"] = bare / n * 1e3;
}

void TeacherStructure(benchmark::State& state)
{
    const classes::ClassStructureRepository repository(loaded().handle, loaded().ready);
    againstPlain(
        state, [&] { return repository.watchStructureForTeacher(school().schoolId, teacherId()); },
        "SELECT l.id, l.name, l.order_index, s.id, s.name FROM level l JOIN sub_class s ON s.level_id = l.id "
        "WHERE l.school_id = ? ORDER BY l.order_index, s.name",
        classes::kTeacherStructureQuery, 4, "watchStructureForTeacher");
}

void TeacherSubjects(benchmark::State& state)
{
    const academics::AcademicsRepository repository(loaded().handle);
    againstPlain(
        state, [&] { return repository.watchSubjectsForTeacher(school().schoolId, teacherId()); },
        "SELECT s.id, s.name, s.coefficient, c.name FROM subject s JOIN subject_offering o ON o.subject_id = s.id "
        "JOIN sub_class c ON c.id = o.sub_class_id WHERE s.school_id = ? ORDER BY s.name",
        academics::kTeacherSubjectsQuery, 3, "watchSubjectsForTeacher");
}

void TeachingAssignmentSave(benchmark::State& state)
{
    const classes::ClassStructureRepository classes(loaded().handle, loaded().ready);
    const academics::AcademicsRepository subjects(loaded().handle);
    const QString schoolId = school().schoolId;
    const QString person = teacherId();
    int runs[4] = {0, 0, 0, 0};
    std::vector<std::unique_ptr<state::LiveSource<QList<classes::LevelView>>>> levelViews;
    std::vector<std::unique_ptr<state::LiveSource<QList<academics::SubjectRow>>>> subjectViews;
    levelViews.push_back(classes.watchStructureForTeacher(schoolId, person).release());
    levelViews.push_back(classes.watchStructure(schoolId).release());
    subjectViews.push_back(subjects.watchSubjectsForTeacher(schoolId, person).release());
    subjectViews.push_back(subjects.watchSubjects(schoolId).release());
    for (int i = 0; i < 2; ++i) {
        levelViews[std::size_t(i)]->start([&runs, i](auto) { ++runs[i]; }, [](auto) {});
        subjectViews[std::size_t(i)]->start([&runs, i](auto) { ++runs[2 + i]; }, [](auto) {});
    }
    while (runs[0] + runs[1] + runs[2] + runs[3] < 4)
        QCoreApplication::processEvents();

    const auto offerings = runTask(loaded().db->getAll(
        u"SELECT id FROM subject_offering WHERE school_id = ? ORDER BY id LIMIT 150"_s, {schoolId}));
    int step = 0;
    double save = 0;
    int most = 0;
    for (auto _ : state) {
        std::fill(std::begin(runs), std::end(runs), 0);
        const QVariant teacher = ++step % 2 ? QVariant(person) : QVariant();
        QElapsedTimer timer;
        timer.start();
        runTask(loaded().db->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
            for (const local::Row& row : offerings) {
                const local::Params params {teacher, row[u"id"]};
                co_await tx.execute(u"UPDATE subject_offering SET teacher_person_id = ? WHERE id = ?"_s, params);
            }
        }));
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        // Every view that reads the offerings hears of the save; then give any further run its chance.
        while (runs[0] == 0 || runs[2] == 0)
            QCoreApplication::processEvents();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 200)
            QCoreApplication::processEvents();
        for (const int count : runs)
            most = std::max(most, count);
        save += seconds;
        state.SetIterationTime(seconds);
    }
    const double n = double(state.iterations());
    state.counters["save_ms"] = save / n * 1e3;
    state.counters["most_reruns"] = most;
    figures["teaching-assignment save: re-runs per view (most over the four; must be 1)"] = most;
    figures["teaching-assignment save:   150 offerings in one transaction (ms)"] = save / n * 1e3;
    if (offerings.size() != 150)
        state.SkipWithError("the school has fewer than 150 offerings");
}

} // namespace

BENCHMARK(TeacherStructure)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(TeacherSubjects)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(TeachingAssignmentSave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "\nschool: %lld rows; teacher %s\n", static_cast<long long>(school().rowCount()), qPrintable(teacherId()));
    for (const auto& [name, value] : figures)
        std::printf("%-90s %10.3f\n", name.c_str(), value);
    return 0;
}
