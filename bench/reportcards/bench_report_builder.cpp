// ReportDocumentBuilder::buildClass through the local store, as the report card screens call it, on a school of
// one class of 80 pupils and on the demonstration school of 2,000 pupils in 60 classes (15 subjects, six
// sequences), with the number of statements each build runs. The reference, in the same run, reads the same rows:
// every statement the builder ran, with its values, stepped through with the bare SQLite C API on a connection of
// its own, every column of every row read. "ratio" is the builder's time over the reference's.
#include "support/demo_download.h"

#include "core/async/run_task.h"
#include "data/demo/demo_school.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/reportcards/data/report_document_builder.h"
#include "features/reportcards/data/report_reads.h"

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

// Filled by measure under keys that begin with the school's label, and printed by main after the
// last benchmark.
std::map<std::string, double> figures;

// The statements of the builds, kept to replay them.
class RecordingReads : public reportcards::ReportReads {
public:
    QCoro::Task<local::ResultSet> getAll(QString sql, local::Params params) const override
    {
        // Copied before the next line moves both values away; in the other order the record would
        // hold emptied ones.
        statements.append({sql, params});
        auto task = ReportReads::getAll(std::move(sql), std::move(params));
        co_return co_await task;
    }
    // Mutable because getAll is const. The order is that in which the builder asked, and bareMs
    // replays it unchanged.
    mutable QList<std::pair<QString, local::Params>> statements;
};

// Members are destroyed in reverse order, so this struct lets go of the database before the
// temporary directory deletes its files.
struct School {
    QTemporaryDir dir;
    std::shared_ptr<local::Database> db;
    QString schoolId;
    QStringList classIds;
    QString termId;
};

// Generates a school and puts it into a new database file the way a download arrives. The ids are
// read from the generated rows, whose first column is taken as the id, and the first term
// generated is the one the cards are built for.
School load(const demo::SchoolSize& size, quint64 seed)
{
    School school;
    const demo::DemoSchool generated = demo::generateSchool(size, seed);
    school.schoolId = generated.schoolId;
    for (const QVariantList& row : generated.table(u"sub_class")->rows)
        school.classIds << row.first().toString();
    const demo::GeneratedTable* terms = generated.table(u"term");
    school.termId = terms->rows.front().first().toString();
    school.db = std::make_shared<local::Database>(school.dir.filePath(u"quillora.db"_s));
    // The store must be ready before the batch is applied to it.
    runTask(school.db->waitForReady());
    local::DownloadBatch batch = bench::downloadOf(generated);
    runTask(school.db->applyDownload(std::move(batch)));
    return school;
}

// Every statement stepped through on a bare connection, every column read; milliseconds.
double bareMs(const QString& path, const QList<std::pair<QString, local::Params>>& statements)
{
    sqlite3* db = nullptr;
    // A read-only connection of its own, opened before the timer starts and closed after it is
    // read, so neither step counts.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QElapsedTimer timer;
    timer.start();
    qint64 cells = 0;
    for (const auto& [sql, params] : statements) {
        sqlite3_stmt* statement = nullptr;
        const QByteArray text = sql.toUtf8();
        // Each recorded statement is prepared anew, even when the same text returns for another
        // class, so the reference pays for parsing every time.
        sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr);
        // Owns the UTF-8 bytes of the text values. SQLITE_STATIC tells SQLite not to copy them, so
        // they must stay alive until the statement is finalized; growth of the list moves the
        // QByteArray handles, not the bytes they point to.
        QList<QByteArray> kept;
        for (qsizetype i = 0; i < params.size(); ++i) {
            const QVariant& value = params[i];
            // Tested before the types, since a null QVariant can still carry a type such as int
            // and would then be bound as 0. SQLite numbers its parameters from 1, so params[0]
            // goes to parameter 1.
            if (value.isNull())
                sqlite3_bind_null(statement, int(i + 1));
            else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
                sqlite3_bind_int64(statement, int(i + 1), value.toLongLong());
            else if (value.typeId() == QMetaType::Double)
                sqlite3_bind_double(statement, int(i + 1), value.toDouble());
            else {
                kept.append(value.toString().toUtf8());
                sqlite3_bind_text(
                    statement, int(i + 1), kept.back().constData(), int(kept.back().size()), SQLITE_STATIC);
            }
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                // Touches each value in its row: text adds its length in bytes, the rest its
                // integer value. A row of 'abc', 7 and NULL adds 3 + 7 + 0 = 10.
                if (sqlite3_column_type(statement, c) == SQLITE_TEXT)
                    cells += sqlite3_column_bytes(statement, c);
                else
                    cells += sqlite3_column_int64(statement, c);
            }
        }
        sqlite3_finalize(statement);
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    // Uses the sum, so the compiler cannot drop the reads that produced it.
    benchmark::DoNotOptimize(cells);
    return ms;
}

void measure(benchmark::State& state, const School& school, const QString& label)
{
    // The store is a global shared by the benchmarks of this process, so the one left by an
    // earlier benchmark is cleared before this school's is assigned and announced as ready.
    local::powerSyncDb.resetForTesting();
    local::powerSyncDb.assign(school.db);
    local::powerSyncReady.set();
    double built = 0;
    double bare = 0;
    qsizetype statements = 0;
    qsizetype cards = 0;
    for (auto _ : state) {
        // New for each iteration, so the replay covers one pass over the classes. It is declared
        // before the builder, which keeps a pointer to it.
        RecordingReads reads;
        const reportcards::ReportDocumentBuilder builder(nullptr, &reads);
        QElapsedTimer timer;
        timer.start();
        // Recording happens inside this timed loop, so its small cost counts as build time.
        for (const QString& classId : school.classIds)
            cards += runTask(builder.buildClass(school.schoolId, classId, school.termId)).size();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        built += ms;
        bare += bareMs(school.dir.filePath(u"quillora.db"_s), reads.statements);
        // Overwritten each time, so it holds the count of the last pass, while cards adds up over
        // all iterations and is divided by their number below.
        statements = reads.statements.size();
        state.SetIterationTime(ms / 1e3);
    }
    const double n = double(state.iterations());
    const std::string name = label.toStdString();
    state.counters["build_ms"] = built / n;
    state.counters["bare_ms"] = bare / n;
    // Time over time, so a higher figure means a slower builder: 30 ms against 10 ms gives 3.
    state.counters["ratio"] = built / bare;
    state.counters["statements"] = double(statements);
    figures[name + ": buildClass (ms)"] = built / n;
    figures[name + ": bare queries of the same rows (ms)"] = bare / n;
    figures[name + ": ratio buildClass / bare"] = built / bare;
    figures[name + ": statements per class"] = double(statements) / double(school.classIds.size());
    figures[name + ": cards per run"] = double(cards) / n;
}

void OneClassOf80(benchmark::State& state)
{
    // Static, so the school is generated and stored on the first call only, and outside the timed
    // part.
    static const School school = load({.pupils = 80, .classes = 1}, 7);
    measure(state, school, u"one class of 80"_s);
}

void DemoSchool60Classes(benchmark::State& state)
{
    // The empty braces leave each size at the default of SchoolSize.
    static const School school = load({}, 2026);
    measure(state, school, u"2,000 pupils in 60 classes"_s);
}

} // namespace

BENCHMARK(OneClassOf80)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(DemoSchool60Classes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The map prints in key order, so "2,000 pupils" comes before "one class", whatever order the
    // benchmarks ran in.
    for (const auto& [name, value] : figures)
        std::printf("%s: %.3f\n", name.c_str(), value);
    return 0;
}
