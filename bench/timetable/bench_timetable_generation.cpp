// The whole week of the demonstration school (2,000 pupils, 60 classes, 15 subjects) generated as the IT officer
// does it: the timetable engine page's "Generate timetable" (settings saved, demands and busy cells read, the
// generator run on a worker thread, every lesson written in one transaction), against a greedy placement of
// the same demands (each period in the first cell free for its class and teacher, no spreading). Printed: the
// times and their ratios, periods placed and left unplaced by both, and the longest pause of the event loop
// while the page generated (a 2 ms timer measures it).
#include "support/demo_download.h"

#include "core/async/run_task.h"
#include "data/demo/demo_school.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/timetable/data/timetable_admin_repository.h"
#include "features/timetable/presentation/timetable_admin_state.h"
#include "quillora_domain/timetable/timetable_week.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace Qt::StringLiterals;
using namespace quillora;
using quillora::async::runTask;
namespace tt = quillora::domain::timetable;

namespace {

// Filled by the benchmark bodies and by main, then printed at the end in key order. Writing a name
// again replaces its value, so the last run of a benchmark counts.
std::map<std::string, double> figures;

const demo::DemoSchool& school()
{
    static const demo::DemoSchool generated = demo::generateSchool({}, 2026);
    return generated;
}

// The demonstration school in the device's database, through the sync applier.
struct LoadedSchool {
    QTemporaryDir dir;
    std::shared_ptr<local::Database> db;

    LoadedSchool()
    {
        db = std::make_shared<local::Database>(dir.filePath(u"quillora.db"_s));
        runTask(db->waitForReady());
        local::DownloadBatch batch = bench::downloadOf(school());
        runTask(db->applyDownload(std::move(batch)));
        // The page and the repository are constructed without a database, and the row count below
        // reads through this handle too. It is therefore set only once the data is applied, and
        // before the ready signal.
        local::powerSyncDb = db;
        local::powerSyncReady.set();
    }
};

LoadedSchool& loaded()
{
    // Loaded by whichever benchmark runs first, so each one calls this before its timed part and
    // still works when run alone.
    static LoadedSchool instance;
    return instance;
}

const QList<int> kDays {1, 2, 3, 4, 5};
constexpr int kPeriods = 8;
// With period 4 of 8 kept free, a class has 7 usable periods a day and 35 over the five days.
constexpr int kBreak = 4;

// Each period of each demand, in the order given, into the first cell free for its class and its teacher.
tt::SchoolTimetablePlan greedy(const timetable::GenerationInput& input)
{
    // Working copies: the input stays unchanged, so every timed iteration starts from the same
    // busy cells.
    tt::BusyCells classCells = input.classBusy;
    tt::BusyCells teacherCells = input.teacherBusy;
    tt::SchoolTimetablePlan plan;
    for (const auto& demand : input.demands) {
        int placed = 0;
        for (const int day : kDays) {
            // The test on placed also ends the search over later days, whose inner loops then stop
            // at once. A demand for 5 periods with class and teacher free all day takes periods 1,
            // 2, 3, 5 and 6 of day 1.
            for (int period = 1; period <= kPeriods && placed < demand.periodsPerWeek; ++period) {
                if (period == kBreak || classCells.contains({demand.classId, day, period}))
                    continue;
                // A demand without a teacher is limited by its class alone.
                if (demand.teacherPersonId && teacherCells.contains({*demand.teacherPersonId, day, period}))
                    continue;
                // Marked at once, so that neither a later period of this demand nor a later demand
                // can take the same cell.
                classCells.insert({demand.classId, day, period});
                if (demand.teacherPersonId)
                    teacherCells.insert({*demand.teacherPersonId, day, period});
                plan.slots.append({demand.classId, demand.subjectId, demand.teacherPersonId, day, period});
                ++placed;
            }
        }
        // The shortfall is added up because several demands may share a class and subject: 5
        // wanted and 3 placed adds 2 to that key.
        if (placed < demand.periodsPerWeek)
            plan.unplaced[demand.classId + u'|' + demand.subjectId] += demand.periodsPerWeek - placed;
    }
    return plan;
}

// Call loaded() first, as both callers do.
timetable::GenerationInput schoolInput()
{
    const timetable::TimetableAdminRepository repository;
    const QStringList classes = runTask(repository.scopeClasses(school().schoolId, std::nullopt));
    return runTask(repository.generationInput(school().schoolId, classes, true));
}

int demanded(const timetable::GenerationInput& input)
{
    int total = 0;
    for (const auto& demand : input.demands)
        total += demand.periodsPerWeek;
    return total;
}

void GenerateThroughTheEnginePage(benchmark::State& state)
{
    loaded();
    double longestGap = 0;
    qint64 placed = 0;
    for (auto _ : state) {
        // A new page for each iteration, set up before the clock starts. From the second iteration
        // on, the database already holds the lessons written by the one before.
        timetable::TimetableAdminState page(school().schoolId);
        runTask(page.init());
        // The same grid as the greedy placement and the bare generator use, so that the three
        // results can be compared.
        page.setInputs({QString::number(kPeriods), QString::number(kBreak), u"15:30"_s, u"45"_s});
        for (int day = 1; day <= 7; ++day)
            page.setTeachingDay(day, kDays.contains(day));
        QElapsedTimer tick;
        QTimer ticker;
        ticker.setInterval(2);
        double gap = 0;
        // The slot runs only when the event loop turns, so work that blocks the loop shows up as a
        // long time between two ticks. Readings are whole milliseconds, and an idle loop already
        // gives about 2.
        QObject::connect(&ticker, &QTimer::timeout, [&] { gap = std::max(gap, double(tick.restart())); });
        QElapsedTimer timer;
        timer.start();
        // Started before the ticker, since the first tick's restart() needs a valid starting
        // point.
        tick.start();
        ticker.start();
        runTask(page.generate());
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        ticker.stop();
        // Only generate() is reported; page setup and the count below stay out of the time.
        state.SetIterationTime(seconds);
        longestGap = std::max(longestGap, gap);
        placed = runTask(local::powerSyncDb->get(u"SELECT COUNT(*) FROM timetable_slot"_s)).value(0).toLongLong();
    }
    figures["engine page: periods placed"] = double(placed);
    figures["engine page: longest event-loop pause (ms)"] = longestGap;
}

void GeneratorAlone(benchmark::State& state)
{
    loaded();
    const timetable::GenerationInput input = schoolInput();
    // Unlike the page benchmark, this reads its input once, outside the loop, and times no
    // database work.
    const tt::SchoolTimetableGenerator generator(kDays, kPeriods, kBreak);
    tt::SchoolTimetablePlan plan;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        plan = generator.generate(input.demands, input.teacherBusy, input.classBusy, {});
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    figures["demands"] = double(input.demands.size());
    figures["periods demanded"] = double(demanded(input));
    figures["generator: periods placed"] = double(plan.slots.size());
    figures["generator: periods unplaced"] = double(plan.unplacedTotal());
    // The lower bound of 1 avoids dividing by zero when nothing is demanded; the rate is then 0.
    figures["generator: placement rate"] = double(plan.slots.size()) / std::max(1, demanded(input));
}

void GreedyBaseline(benchmark::State& state)
{
    loaded();
    const timetable::GenerationInput input = schoolInput();
    tt::SchoolTimetablePlan plan;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        plan = greedy(input);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    figures["greedy: periods placed"] = double(plan.slots.size());
    figures["greedy: periods unplaced"] = double(plan.unplacedTotal());
    figures["greedy: placement rate"] = double(plan.slots.size()) / std::max(1, demanded(input));
}

// Mean seconds of a benchmark run, kept by the reporter.
struct Times : benchmark::ConsoleReporter {
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The adjusted time is in the benchmark's own unit. All three are registered in
        // milliseconds, so 250 becomes 0.25 seconds; one registered in another unit would need
        // another divisor.
        for (const Run& run : runs)
            seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e3;
        // Keeps the usual console table, which this override would otherwise suppress.
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

// UseManualTime makes the library report the values given to SetIterationTime rather than the
// duration of the whole loop body.
BENCHMARK(GenerateThroughTheEnginePage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(GeneratorAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(GreedyBaseline)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plug-in while being constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Times times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();
    const auto mean = [&](const char* prefix) {
        for (const auto& [name, value] : times.seconds) {
            // Matches the start of the name, because the library appends settings such as the
            // iteration count to it. A benchmark left out by a filter yields 0.
            if (name.rfind(prefix, 0) == 0)
                return value;
        }
        return 0.0;
    };
    // Keeps the divisor of both ratios above zero.
    const double greedySeconds = std::max(mean("GreedyBaseline"), 1e-9);
    figures["ratio: engine page / greedy"] = mean("GenerateThroughTheEnginePage") / greedySeconds;
    figures["ratio: generator alone / greedy"] = mean("GeneratorAlone") / greedySeconds;
    std::printf("\n");
    for (const auto& [name, value] : figures)
        std::printf("%-60s %12.3f\n", name.c_str(), value);
    return 0;
}
