#pragma once

#include "core/async/run_task.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"

#include <QTemporaryDir>

#include <memory>

namespace quillora::testing {

// A new local database in a temporary folder, installed as powerSyncDb and marked ready for as long as the
// fixture lives (a test's init() makes one, cleanup() drops it).
struct LocalDatabaseFixture {
    LocalDatabaseFixture()
    {
        local::powerSyncDb = std::make_shared<local::Database>(dir.filePath(QStringLiteral("quillora.db")));
        async::runTask(local::powerSyncDb->waitForReady());
        local::powerSyncReady.set();
    }
    ~LocalDatabaseFixture()
    {
        local::powerSyncDb.resetForTesting();
        local::powerSyncReady.resetForTesting();
    }
    LocalDatabaseFixture(const LocalDatabaseFixture&) = delete;
    // Runs one statement.
    void execute(const QString& sql) const { async::runTask(local::powerSyncDb->execute(sql)); }
    // The first column of the first row, as text.
    QString value(const QString& sql) const { return async::runTask(local::powerSyncDb->get(sql)).value(0).toString(); }
    LocalDatabaseFixture& operator=(const LocalDatabaseFixture&) = delete;

    QTemporaryDir dir;
};

} // namespace quillora::testing
