// Two reports that read the whole school, each timed in wall-clock time against bare reads of the rows it stands on,
// measured in the same run:
//  - the class results summary of the demonstration school (2,000 pupils, 60 classes, 15 subjects, six sequences)
//    for the whole current year, as the panel computes it when it opens (every class's term cards built for each
//    of the three terms), against one plain query per class and term reading the same pupils' marks;
//  - the missing-marks report of a school of 40 classes for its current term, against one plain query per
//    sequence reading the same offerings' pupils and scored marks.
#include "support/demo_download.h"

#include "core/async/run_task.h"
#include "data/demo/demo_school.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/class_results/data/academics_repository.h"
#include "features/missing_marks/data/missing_marks_repository.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace quillora;
using quillora::async::runTask;

namespace {

// A vector keeps the order in which the benchmarks add their lines, and main prints them in that
// order. Entries are appended, so a second run of a function would add its lines again.
std::vector<std::pair<std::string, double>> figures;

// A demonstration school in a database of its own, installed as the device's.
struct LoadedSchool {
    // Declared first and so destroyed last: this struct gives up its own hold on the database
    // before the folder with the file is removed.
    QTemporaryDir dir;
    QString schoolId;
    std::shared_ptr<local::Database> db;

    explicit LoadedSchool(const demo::SchoolSize& size)
    {
        const demo::DemoSchool school = demo::generateSchool(size, 2026);
        schoolId = school.schoolId;
        db = std::make_shared<local::Database>(dir.filePath(u"quillora.db"_s));
        // The database must be ready before the generated school is applied to it as one batch.
        runTask(db->waitForReady());
        local::DownloadBatch batch = bench::downloadOf(school);
        runTask(db->applyDownload(std::move(batch)));
    }

    // Makes this school the one the application's data layer reads. The repositories below are
    // given no database of their own, so this must run before they are used. The ready signal is
    // set last, so whoever waits for it finds the new database in place.
    void install()
    {
        local::powerSyncDb.resetForTesting();
        local::powerSyncDb = db;
        local::powerSyncReady.set();
    }

    // Gives the first column of each row as text, in the order of the query; other selected
    // columns are ignored.
    QStringList column(const QString& sql, const local::Params& params = {}) const
    {
        QStringList values;
        for (const local::Row& row : runTask(db->getAll(sql, params)))
            values.append(row.value(0).toString());
        return values;
    }
};

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

void WholeYearSummary(benchmark::State& state)
{
    // Static, so generating and loading the school happens once and outside the timed loop.
    static LoadedSchool school(demo::SchoolSize {});
    school.install();
    // This list only drives the bare reads; the summary is given the school and the terms and
    // finds its classes itself.
    const QStringList classes
        = school.column(u"SELECT id FROM sub_class WHERE school_id = ? ORDER BY name"_s, {school.schoolId});
    // Has no school condition, which works because this database holds a single generated school.
    const QStringList terms = school.column(
        u"SELECT t.id FROM term t JOIN academic_year y ON y.id = t.academic_year_id WHERE y.is_current = 1 "
        "ORDER BY t.sequence"_s);
    const class_results::AcademicsRepository repository;
    double summary = 0;
    double bare = 0;
    int counted = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const class_results::ResultsSummary result
            = runTask(repository.summary(std::nullopt, school.schoolId, std::nullopt, terms));
        const double took = seconds(timer);
        summary += took;
        // Set from the summary alone, already in seconds; the bare reads that follow only enter
        // the ratio.
        state.SetIterationTime(took);
        counted = result.counted;
        timer.restart();
        double sum = 0;
        // One query per class and term, so 60 classes and three terms make 180 queries an
        // iteration. The inner joins return only pupils with a mark in that term.
        for (const QString& classId : classes) {
            for (const QString& termId : terms) {
                const local::ResultSet marks = runTask(school.db->getAll(
                    u"SELECT st.id, st.first_name, st.last_name, m.score FROM student st JOIN mark m ON "
                    "m.student_id = st.id JOIN assessment a ON a.id = m.assessment_id WHERE st.current_sub_class_id "
                    "= ? AND a.term_id = ?"_s,
                    {classId, termId}));
                // Adding up the scores makes the reference read each value rather than merely
                // fetch rows; the sum itself is not reported.
                for (const local::Row& row : marks)
                    sum += row[u"score"].toDouble();
            }
        }
        benchmark::DoNotOptimize(sum);
        bare += seconds(timer);
    }
    const double n = double(state.iterations());
    // The ratio comes from the totals, while the lines below divide by the iterations and turn
    // seconds into milliseconds: 6 s over 3 iterations is 2,000 ms. The label's counts are plain
    // text and must be changed by hand if the school's size is.
    figures.emplace_back("summary, 60 classes x 3 terms / bare reads of the same marks (time ratio)", summary / bare);
    figures.emplace_back("  summary (ms)", summary / n * 1e3);
    figures.emplace_back("  bare reads (ms)", bare / n * 1e3);
    figures.emplace_back("  pupils counted", counted);
}

void MissingMarksForTerm(benchmark::State& state)
{
    // A school and database separate from the summary's; installing it replaces whichever school
    // was installed before.
    static LoadedSchool school(demo::SchoolSize {.pupils = 1340, .classes = 40});
    school.install();
    const missing_marks::MissingMarksRepository repository;
    // Dereferenced unchecked, so the generated school must have a current term.
    const QString termId = *runTask(repository.currentTerm(school.schoolId));
    const QStringList sequences = school.column(u"SELECT id FROM sequence WHERE term_id = ?"_s, {termId});
    double report = 0;
    double bare = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Only the number of missing-mark rows is kept, from the last iteration.
        rows = runTask(repository.forTerm(school.schoolId, termId)).size();
        const double took = seconds(timer);
        report += took;
        state.SetIterationTime(took);
        timer.restart();
        qsizetype read = 0;
        for (const QString& sequenceId : sequences) {
            // This query does not depend on the sequence, yet it is repeated for each one, because
            // the reference stands for one full read of offerings and pupils per sequence. Two
            // sequences therefore mean four queries in all.
            read += runTask(
                school.db->getAll(u"SELECT so.id, st.id AS student FROM subject_offering so JOIN student st ON "
                                  "st.current_sub_class_id = so.sub_class_id WHERE so.school_id = ?"_s,
                    {school.schoolId}))
                        .size();
            // Marks without a score are left out, since they do not count as entered.
            read += runTask(
                school.db->getAll(u"SELECT a.subject_offering_id, m.student_id FROM mark m JOIN assessment a ON a.id = "
                                  "m.assessment_id WHERE a.sequence_id = ? AND m.score IS NOT NULL"_s,
                    {sequenceId}))
                        .size();
        }
        benchmark::DoNotOptimize(read);
        bare += seconds(timer);
    }
    const double n = double(state.iterations());
    figures.emplace_back(
        "missing marks, 40 classes / bare reads of the same pupils and marks (time ratio)", report / bare);
    figures.emplace_back("  missing marks (ms)", report / n * 1e3);
    figures.emplace_back("  bare reads (ms)", bare / n * 1e3);
    figures.emplace_back("  rows listed", double(rows));
}

// Fixed iteration counts keep the run short, as each iteration reads a whole school.
BENCHMARK(WholeYearSummary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MissingMarksForTerm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // Created before any benchmark runs, so that tasks waited on have a Qt application with its
    // event loop.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nClass results summary and missing marks:\n");
    // Printed after the library's own table. A benchmark left out by a filter on the command line
    // adds no lines here.
    for (const auto& [name, value] : figures)
        std::printf("  %-90s %10.2f\n", name.c_str(), value);
    return 0;
}
