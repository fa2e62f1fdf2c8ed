// Start-up time: from launching the host `quillora` to its first frame, with the local database already holding a
// demonstration school of 2,000 pupils, 60 classes, 15 subjects and six sequences; against a bare Qt window of
// the same size started the same way (a new process, the same environment, first paint reported on stderr).
// Both run on the platform of QT_QPA_PLATFORM (offscreen when unset), without a backend to reach and signed out.
#include "core/async/run_task.h"
#include "data/demo/demo_school.h"
#include "data/local/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

struct Figures {
    double hostMs = 0;
    double bareMs = 0;
};

Figures& figures()
{
    static Figures measured;
    return measured;
}

// The user folders of both programs, with the demonstration school in the host's local database.
class DemoHome {
public:
    DemoHome()
    {
        const QString appData = m_dir.filePath(u"data/Quillora/Quillora"_s);
        QDir().mkpath(appData);
        local::Database database(QDir(appData).filePath(u"quillora.db"_s));
        async::runTask(database.waitForReady());
        const demo::DemoSchool school = demo::generateSchool({}, 2026);
        local::DownloadBatch batch;
        for (const auto& table : school.tables) {
            for (const auto& row : table.rows) {
                batch.ops.push_back(
                    {local::DownloadOp::Kind::put, table.name, row.first().toString(), demo::rowJson(table, row)});
            }
        }
        async::runTask(database.applyDownload(std::move(batch)));
        m_rows = school.rowCount();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_HOME"_s, m_dir.filePath(u"data"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, m_dir.filePath(u"config"_s));
        env.insert(u"XDG_CACHE_HOME"_s, m_dir.filePath(u"cache"_s));
        // Nothing listens there: signed out, the start-up does not wait on the backend.
        env.insert(u"QUILLORA_BACKEND_URL"_s, u"http://127.0.0.1:9"_s);
        env.insert(u"QUILLORA_BACKEND_KEY"_s, u"bench-public-key"_s);
        env.insert(u"QUILLORA_EXIT_AFTER_FIRST_FRAME"_s, u"1"_s);
        if (!env.contains(u"QT_QPA_PLATFORM"_s))
            env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        return env;
    }
    qsizetype rows() const { return m_rows; }

private:
    QTemporaryDir m_dir;
    qsizetype m_rows = 0;
};

DemoHome& home()
{
    static DemoHome prepared;
    return prepared;
}

// Milliseconds from starting `program` to its "first frame" line; the process then ends by itself.
double firstFrameMs(const QString& program, benchmark::State& state)
{
    QProcess process;
    process.setProcessEnvironment(home().environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    QByteArray output;
    while (!output.contains("first frame")) {
        if (!process.waitForReadyRead(10000)) {
            state.SkipWithError(qPrintable(u"no first frame from "_s + program + u": "_s + QString::fromUtf8(output)));
            process.kill();
            process.waitForFinished();
            return 0;
        }
        output += process.readAll();
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    if (!process.waitForFinished(10000))
        process.kill();
    return elapsed;
}

void measure(benchmark::State& state, const QString& program, double Figures::*slot)
{
    double total = 0;
    for (auto _ : state) {
        const double ms = firstFrameMs(program, state);
        state.SetIterationTime(ms / 1000.0);
        total += ms;
    }
    figures().*slot = total / double(state.iterations());
    state.counters["store_rows"] = double(home().rows());
}

void QuilloraToFirstFrame(benchmark::State& state)
{
    measure(state, QStringLiteral(QUILLORA_HOST_PROGRAM), &Figures::hostMs);
}

void BareQtWindowToFirstFrame(benchmark::State& state)
{
    measure(state, QStringLiteral(QUILLORA_BARE_WINDOW_PROGRAM), &Figures::bareMs);
}

BENCHMARK(BareQtWindowToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(QuilloraToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    home();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures& f = figures();
    if (f.hostMs > 0 && f.bareMs > 0) {
        std::printf("first frame: quillora %.1f ms, bare Qt window %.1f ms, ratio %.2f\n", f.hostMs, f.bareMs,
            f.hostMs / f.bareMs);
    }
    return 0;
}
