// Teaching scope and avatar preparation against plain references measured in the same run:
//  - TeachingScope::myCounts and ::subClasses for a teacher of the 2,000-pupil school (60 classes, 15 subjects),
//    against plain SQLite statements that scan the same rows (the school's pupils with their class, and the
//    school's offerings);
//  - ImageProcessing::prepareAvatar of a 4000 x 3000 JPEG, against a plain QImage load of it and a smooth scale
//    to 512 pixels.
#include "support/demo_download.h"

#include "core/async/run_task.h"
#include "data/demo/demo_school.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "data/media/image_processing.h"
#include "data/repositories/teaching_scope.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;
using namespace quillora;
using quillora::async::runTask;

namespace {

// Times repository and image code next to simpler reference work, so the results can be read as
// ratios. school() loads the demo school into a database file and publishes it through the globals
// in local, which has to happen before a TeachingScope is queried. againstPlain alternates the
// measured call with plainSeconds on that file, and PrepareAvatar follows the same pattern on a
// JPEG without the database. The means and ratios collect in figures, which main prints last.
std::map<std::string, double> figures;

struct School {
    QTemporaryDir dir;
    demo::DemoSchool data = demo::generateSchool({}, 2026);
    QString teacherId;
};

School& school()
{
    // Built once and never deleted, so no destructor runs for it at exit. The order matters: the
    // rows are applied before the database is published, and powerSyncReady is set last, so ready
    // also means loaded.
    static School* loaded = [] {
        auto* s = new School;
        auto database = std::make_shared<local::Database>(s->dir.filePath(u"quillora.db"_s));
        runTask(database->waitForReady());
        local::DownloadBatch batch = bench::downloadOf(s->data);
        runTask(database->applyDownload(std::move(batch)));
        local::powerSyncDb = database;
        local::powerSyncReady.set();
        // Taken by position: the second person row. Both scope benchmarks query for this id.
        s->teacherId = s->data.table(u"person")->rows.at(1).first().toString();
        return s;
    }();
    return *loaded;
}

// Uses a connection of its own and times binding and stepping, but not opening or preparing. The
// SQL needs one parameter, the school id, and a first column that reads as an integer, which is
// summed so that the rows are really fetched.
double plainSeconds(const char* sql, const QByteArray& schoolId)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(school().dir.filePath(u"quillora.db"_s).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    QElapsedTimer timer;
    timer.start();
    sqlite3_bind_text(stmt, 1, schoolId.constData(), int(schoolId.size()), SQLITE_STATIC);
    qint64 sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        sum += sqlite3_column_int64(stmt, 0);
    benchmark::DoNotOptimize(sum);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return seconds;
}

// Alternating the two sides within one loop exposes them to similar conditions. work must finish
// its task before it returns, which the callers ensure with runTask, or the timer would stop
// early.
template <typename Work> void againstPlain(benchmark::State& state, const std::string& name, Work work, const char* sql)
{
    const QByteArray schoolId = school().data.schoolId.toUtf8();
    double ours = 0;
    double plain = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        work();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        ours += seconds;
        state.SetIterationTime(seconds);
        plain += plainSeconds(sql, schoolId);
    }
    const double n = double(state.iterations());
    figures[name + " (ms)"] = ours / n * 1e3;
    figures[name + ": plain scan (ms)"] = plain / n * 1e3;
    // Both sums cover the same iterations, so neither is divided by n: 30 ms against 10 ms gives
    // 3.
    figures[name + ": ratio (time / plain scan)"] = ours / plain;
}

void MyCounts(benchmark::State& state)
{
    const repositories::TeachingScope scope;
    // length() makes SQLite look at the id of each joined row and yields the integer that
    // plainSeconds adds up.
    againstPlain(
        state, "myCounts",
        [&] { benchmark::DoNotOptimize(runTask(scope.myCounts(school().teacherId, school().data.schoolId))); },
        "SELECT length(st.id) FROM student st JOIN sub_class sc ON sc.id = st.current_sub_class_id "
        "WHERE st.school_id = ?");
}

void SubClasses(benchmark::State& state)
{
    const repositories::TeachingScope scope;
    againstPlain(
        state, "subClasses",
        [&] { benchmark::DoNotOptimize(runTask(scope.subClasses(false, school().teacherId, school().data.schoolId))); },
        "SELECT length(o.id) FROM subject_offering o JOIN subject s ON s.id = o.subject_id WHERE o.school_id = ?");
}

QByteArray largeJpeg()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // Format_RGB32 stores four bytes per pixel, so a scan line can be written as QRgb values.
        // The colours wrap at 256: x = 300 gives a red of 44.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

void PrepareAvatar(benchmark::State& state)
{
    // Encoded before the loop, so encoding is not timed and both sides decode the same bytes.
    const QByteArray jpeg = largeJpeg();
    double ours = 0;
    double plain = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(runTask(media::ImageProcessing::prepareAvatar(jpeg)));
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        ours += seconds;
        state.SetIterationTime(seconds);
        timer.restart();
        const QImage loaded = QImage::fromData(jpeg, "JPEG");
        // With the shorter side at 512, the width is 4000 * 512 / 3000 = 682.7, rounded to 683.
        // The proportions are already in these numbers, so the scale need not keep them.
        benchmark::DoNotOptimize(loaded.scaled(683, 512, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        plain += double(timer.nsecsElapsed()) / 1e9;
    }
    const double n = double(state.iterations());
    figures["prepareAvatar 4000x3000 (ms)"] = ours / n * 1e3;
    figures["prepareAvatar: plain QImage load + scale (ms)"] = plain / n * 1e3;
    figures["prepareAvatar: ratio (time / plain load + scale)"] = ours / plain;
}

} // namespace

BENCHMARK(MyCounts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(SubClasses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(PrepareAvatar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Loads the school now, so that its set-up does not fall into the first benchmark.
    school();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nfigures\n");
    for (const auto& [name, value] : figures)
        std::printf("  %-60s %10.3f\n", name.c_str(), value);
    return 0;
}
