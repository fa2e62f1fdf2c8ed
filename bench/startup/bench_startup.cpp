// Start-up time: from launching the host `quillora` to its first frame, with the local database already holding a
// demonstration school of 2,000 pupils, 60 classes, 15 subjects and six sequences; against a bare Qt window of
// the host's size started the same way (a new process, the same environment, first paint reported on stderr).
// Both run without a backend to reach and signed out, on the offscreen platform and, where Xvfb is installed,
// on xcb against an Xvfb of the bench's own. Besides launch to first frame, each program tells the time from its
// QApplication to its first frame: the program's own work, without the loader's.
#include "support/demo_download.h"

#include "core/async/run_task.h"
#include "data/demo/demo_school.h"
#include "data/local/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

// Means in milliseconds, by program and platform.
struct Timing {
    double launchMs = 0;
    double ownMs = 0;
};
std::map<std::pair<QString, QString>, Timing> timings;
QString hostSize = u"1280x720"_s;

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
        local::DownloadBatch batch = bench::downloadOf(school);
        async::runTask(database.applyDownload(std::move(batch)));
        m_rows = school.rowCount();
    }

    QProcessEnvironment environment(const QString& platform, const QString& display) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_HOME"_s, m_dir.filePath(u"data"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, m_dir.filePath(u"config"_s));
        env.insert(u"XDG_CACHE_HOME"_s, m_dir.filePath(u"cache"_s));
        // Nothing listens there: signed out, the start-up does not wait on the backend.
        env.insert(u"QUILLORA_BACKEND_URL"_s, u"http://127.0.0.1:9"_s);
        env.insert(u"QUILLORA_BACKEND_KEY"_s, u"bench-public-key"_s);
        env.insert(u"QUILLORA_EXIT_AFTER_FIRST_FRAME"_s, u"1"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, platform);
        if (!display.isEmpty())
            env.insert(u"DISPLAY"_s, display);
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

// An X server of the bench's own, for the xcb figures; none where Xvfb is not installed.
class OwnXServer {
public:
    OwnXServer()
    {
        if (QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty())
            return;
        const int number = 900 + int(getpid() % 1000);
        m_server.start(
            u"Xvfb"_s, {u":%1"_s.arg(number), u"-screen"_s, u"0"_s, u"1920x1080x24"_s, u"-nolisten"_s, u"tcp"_s});
        for (int i = 0; i < 200 && m_server.state() != QProcess::NotRunning; ++i) {
            if (QFileInfo::exists(u"/tmp/.X11-unix/X%1"_s.arg(number))) {
                m_display = u":%1"_s.arg(number);
                return;
            }
            QThread::msleep(25);
        }
    }
    ~OwnXServer()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

OwnXServer& xServer()
{
    static OwnXServer server;
    return server;
}

struct FirstFrame {
    double launchMs = 0;
    double ownMs = 0;
};

// From starting `program` to its "first frame" line; the process then ends by itself.
FirstFrame firstFrame(
    const QString& program, const QStringList& arguments, const QString& platform, benchmark::State& state)
{
    QProcess process;
    process.setProcessEnvironment(home().environment(platform, xServer().display()));
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    QByteArray output;
    while (!output.contains("first frame")) {
        if (!process.waitForReadyRead(10000)) {
            state.SkipWithError(qPrintable(u"no first frame from "_s + program + u": "_s + QString::fromUtf8(output)));
            process.kill();
            process.waitForFinished();
            return {};
        }
        output += process.readAll();
    }
    FirstFrame frame {double(timer.nsecsElapsed()) / 1e6, 0};
    if (!process.waitForFinished(10000))
        process.kill();
    output += process.readAll();
    static const QRegularExpression told(u"first frame, (\\d+) ms after QApplication(?:, (\\d+x\\d+))?"_s);
    const auto match = told.match(QString::fromUtf8(output));
    if (match.hasMatch()) {
        frame.ownMs = match.captured(1).toDouble();
        if (!match.captured(2).isEmpty())
            hostSize = match.captured(2);
    }
    return frame;
}

void measure(benchmark::State& state, const QString& name, const QString& program, bool bare, const QString& platform)
{
    if (platform == u"xcb" && xServer().display().isEmpty()) {
        state.SkipWithError("no Xvfb to run xcb on");
        return;
    }
    Timing total;
    for (auto _ : state) {
        const FirstFrame frame
            = firstFrame(program, bare ? QStringList {u"--size"_s, hostSize} : QStringList {}, platform, state);
        state.SetIterationTime(frame.launchMs / 1000.0);
        total.launchMs += frame.launchMs;
        total.ownMs += frame.ownMs;
    }
    const double n = double(state.iterations());
    timings[{name, platform}] = {total.launchMs / n, total.ownMs / n};
    state.counters["store_rows"] = double(home().rows());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    home();
    for (const QString& platform : {u"offscreen"_s, u"xcb"_s}) {
        // The host first: the bare window takes its size.
        benchmark::RegisterBenchmark(("QuilloraToFirstFrame/" + platform.toStdString()).c_str(),
            [platform](benchmark::State& state) {
                measure(state, u"quillora"_s, QStringLiteral(QUILLORA_HOST_PROGRAM), false, platform);
            })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(15);
        benchmark::RegisterBenchmark(("BareQtWindowToFirstFrame/" + platform.toStdString()).c_str(),
            [platform](benchmark::State& state) {
                measure(state, u"bare"_s, QStringLiteral(QUILLORA_BARE_WINDOW_PROGRAM), true, platform);
            })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(15);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nfigures (window %s)\n", qPrintable(hostSize));
    for (const QString& platform : {u"offscreen"_s, u"xcb"_s}) {
        const auto host = timings.find({u"quillora"_s, platform});
        const auto bare = timings.find({u"bare"_s, platform});
        if (host == timings.end() || bare == timings.end() || bare->second.launchMs <= 0)
            continue;
        const Timing& h = host->second;
        const Timing& b = bare->second;
        std::printf("  %s: launch to first frame: quillora %.1f ms, bare window %.1f ms, ratio %.2f\n",
            qPrintable(platform), h.launchMs, b.launchMs, h.launchMs / b.launchMs);
        std::printf(
            "TABLE\tlaunch to first painted frame, %s (ms)\t%.0f\tbare window of the same size %.0f\t%.2f\t<= 2\n",
            qPrintable(platform), h.launchMs, b.launchMs, h.launchMs / b.launchMs);
        if (b.ownMs > 0) {
            std::printf("  %s: QApplication to first frame: quillora %.1f ms, bare window %.1f ms, ratio %.2f\n",
                qPrintable(platform), h.ownMs, b.ownMs, h.ownMs / b.ownMs);
            std::printf("TABLE\tthe program's own work, QApplication to first paint, %s (ms)\t%.0f\tbare window "
                        "%.0f\t%.2f\t<= 3\n",
                qPrintable(platform), h.ownMs, b.ownMs, h.ownMs / b.ownMs);
        }
    }
    return 0;
}
