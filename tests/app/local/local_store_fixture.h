#pragma once

#include "data/local/database.h"

#include <QEventLoop>
#include <QObject>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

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

// Runs a task to its end on a local event loop and returns its value or rethrows its exception
// (QCoro::waitFor would wait forever on a task that throws).
template <typename T> T run(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto wait = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result.emplace(true);
            } else {
                result.emplace(co_await task);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    }();
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Lets queued work (live-query runs, applier completions) finish.
void settle();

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
