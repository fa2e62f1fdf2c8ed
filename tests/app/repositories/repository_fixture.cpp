/*
 * Opens a database in the temporary folder and publishes it through the global powerSyncDb,
 * setting the ready flag only once the database has finished opening. The destructor resets both
 * globals, so two fixtures must not overlap.
 */
#include "repository_fixture.h"

#include "data/local/database.h"
#include "data/local/power_sync_db.h"

#include <QCoreApplication>
#include <QTest>

using namespace Qt::StringLiterals;

namespace quillora::repositories::testing {

RepositoryFixture::RepositoryFixture()
{
    auto database = std::make_shared<local::Database>(dir.filePath(u"quillora.db"_s));
    run(database->waitForReady());
    local::powerSyncDb = database;
    local::powerSyncReady.set();
}

RepositoryFixture::~RepositoryFixture()
{
    local::powerSyncDb.resetForTesting();
    local::powerSyncReady.resetForTesting();
}

void RepositoryFixture::seed(const QStringList& statements) const
{
    for (const QString& statement : statements)
        run(local::powerSyncDb->execute(statement));
    // Seeding queues writes like other statements do. Emptying the queue leaves queued() with what
    // the test itself writes, and seed({}) does nothing but this.
    run(local::powerSyncDb->execute(u"DELETE FROM ps_crud"_s));
}

local::ResultSet RepositoryFixture::rows(const QString& sql, const local::Params& params) const
{
    return run(local::powerSyncDb->getAll(sql, params));
}

std::vector<local::CrudEntry> RepositoryFixture::queued() const
{
    std::vector<local::CrudEntry> entries;
    for (const local::Row& row : rows(u"SELECT id, tx_id, data FROM ps_crud ORDER BY id"_s))
        entries.push_back(
            local::parseCrudEntry(row[u"id"].toLongLong(), row[u"tx_id"].toLongLong(), row[u"data"].toString()));
    return entries;
}

} // namespace quillora::repositories::testing
