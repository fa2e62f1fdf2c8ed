#pragma once

#include "core/async/run_task.h"
#include "data/local/crud.h"
#include "data/local/row.h"
#include "support/event_loop.h"

#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include "support/event_loop.h"
#include <vector>

namespace quillora::repositories::testing {

// A local database in a temporary folder, installed as powerSyncDb and marked ready until the fixture goes.
struct RepositoryFixture {
    RepositoryFixture();
    ~RepositoryFixture();

    // Runs statements directly (the rows a test starts from); their queued writes are dropped.
    void seed(const QStringList& statements) const;
    local::ResultSet rows(const QString& sql, const local::Params& params = {}) const;
    // The writes queued for upload since the last seed, oldest first.
    std::vector<local::CrudEntry> queued() const;

    QTemporaryDir dir;
};

template <typename T> T run(QCoro::Task<T>&& task)
{
    return quillora::async::runTask(std::move(task));
}

// Lets queued work (live-query runs) finish.
using quillora::testing::settle;

} // namespace quillora::repositories::testing

QObject* createSequenceRepositoryTest();
QObject* createSubjectGroupRepositoryTest();
QObject* createTeachingScopeTest();
