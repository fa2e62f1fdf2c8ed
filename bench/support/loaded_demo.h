#pragma once

// The demonstration school (2,000 pupils, 60 classes, 30 days of registers) in a local database of its own,
// installed as the device's database (powerSyncDb, ready), and the plain SQLite reference run on the same file.
#include "core/async/run_task.h"
#include "support/demo_download.h"

#include "data/demo/demo_school.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace quillora::bench {

struct LoadedDemo {
    QTemporaryDir dir;
    std::shared_ptr<local::Database> db;
    QString schoolId;

    LoadedDemo()
    {
        using namespace Qt::StringLiterals;
        const demo::DemoSchool school = demo::generateSchool({}, 2026);
        schoolId = school.schoolId;
        db = std::make_shared<local::Database>(dir.filePath(u"quillora.db"_s));
        async::runTask(db->waitForReady());
        local::DownloadBatch batch = downloadOf(school);
        async::runTask(db->applyDownload(std::move(batch)));
        local::powerSyncDb = db;
        local::powerSyncReady.set();
    }

    // Runs `work` on a plain SQLite connection of its own on the same file, opened once and kept (warm, as the
    // store's own connection is); the milliseconds it took.
    template <typename Work> double bare(Work work)
    {
        if (!connection) {
            sqlite3_open_v2(db->path().toUtf8().constData(), &connection, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_busy_timeout(connection, 5000);
        }
        QElapsedTimer timer;
        timer.start();
        work(connection);
        return double(timer.nsecsElapsed()) / 1e6;
    }

    sqlite3* connection = nullptr;
};

// Every row of `sql` with text parameters bound, stepped through and each column read, as a bare reader would.
inline void stepAll(sqlite3* connection, const char* sql, std::initializer_list<QByteArray> texts)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr);
    int index = 1;
    for (const QByteArray& text : texts)
        sqlite3_bind_text(statement, index++, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column)
            benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
    }
    sqlite3_finalize(statement);
}

// Runs the registered benchmarks after `header` has printed what they run on, then prints `figures`.
template <typename Header>
int runBenchmarks(int argc, char** argv, Header header, const std::map<std::string, double>& figures)
{
    benchmark::Initialize(&argc, argv);
    header();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nfigures\n");
    for (const auto& [name, value] : figures)
        std::printf("  %-60s %10.3f\n", name.c_str(), value);
    return 0;
}

} // namespace quillora::bench
