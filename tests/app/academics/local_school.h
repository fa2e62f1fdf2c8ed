#pragma once

#include "core/async/run_task.h"
#include "core/state/stream.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace academics_test {

// A local database in a temporary folder, installed as the device's (powerSyncDb, ready) until it goes.
struct LocalSchool {
    LocalSchool()
    {
        auto database = std::make_shared<quillora::local::Database>(dir.filePath(QStringLiteral("quillora.db")));
        quillora::async::runTask(database->waitForReady());
        quillora::local::powerSyncDb = database;
        quillora::local::powerSyncReady.set();
    }
    ~LocalSchool()
    {
        quillora::local::powerSyncDb.resetForTesting();
        quillora::local::powerSyncReady.resetForTesting();
    }

    // Runs statements; the writes they queue for upload are dropped.
    void seed(const QStringList& statements) const
    {
        for (const QString& statement : statements)
            quillora::async::runTask(quillora::local::powerSyncDb->execute(statement));
        quillora::async::runTask(quillora::local::powerSyncDb->execute(QStringLiteral("DELETE FROM ps_crud")));
    }
    // The first column of the first row, as text.
    QString value(const QString& sql) const
    {
        return quillora::async::runTask(quillora::local::powerSyncDb->get(sql)).value(0).toString();
    }
    // The queued writes as "count/transactions".
    QString queued() const
    {
        return value(QStringLiteral("SELECT COUNT(*) || '/' || COUNT(DISTINCT tx_id) FROM ps_crud"));
    }

    QTemporaryDir dir;
};

// The first value of a stream.
template <typename T> T first(quillora::state::Stream<T> stream)
{
    std::optional<T> got;
    auto source = std::move(stream).release();
    bool failed = false;
    source->start([&](T value) { got = std::move(value); }, [&](std::exception_ptr) { failed = true; });
    [&] {
        QTRY_VERIFY(got.has_value() || failed);
        QVERIFY(!failed);
    }();
    return got.value_or(T());
}

} // namespace academics_test
