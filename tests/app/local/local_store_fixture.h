#pragma once

#include "core/async/run_task.h"
#include "data/local/database.h"
#include "support/event_loop.h"

#include <QObject>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <memory>

namespace quillora::local::testing {

// A database in a temporary folder, opened and ready.
struct TempDatabase {
    explicit TempDatabase(const Schema& schema = appSchema());
    Database& operator*() const { return *db; }
    Database* operator->() const { return db.get(); }
    QString path() const { return dir.filePath(QStringLiteral("quillora.db")); }
    void reopen(const Schema& schema = appSchema());

    QTemporaryDir dir;
    std::unique_ptr<Database> db;
};

// Runs a task to its end and returns its value or rethrows its exception.
template <typename T> T run(QCoro::Task<T>&& task)
{
    return quillora::async::runTask(std::move(task));
}

// Lets queued work (live-query runs) finish.
using quillora::testing::settle;

// The upload queue as (tx_id, data) rows in id order.
QList<std::pair<qint64, QString>> queueRows(Database& db);

// A put of the download for a table, with the row's JSON object text.
DownloadOp downloadPut(const QString& table, const QString& id, const QByteArray& json);

} // namespace quillora::local::testing

// One test object per file; main.cpp runs them all.
QObject* createSchemaTest();
QObject* createHandleTest();
QObject* createUploadQueueTest();
QObject* createLiveQueryTest();
QObject* createDemoSchoolTest();
QObject* createDeletionGuardTest();
