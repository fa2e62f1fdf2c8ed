/*
 * Runs one SQLite file through three connections: a writer and a reader, each behind its own
 * coroutine lock, and an applier that works on a pool of one thread. Opening runs on that pool
 * too, and calls made before it ends wait in ensureReady() for success or the stored error. Writes
 * collect the names of the tables they changed, and publishing those names schedules the live
 * queries that depend on them. Applier work may run inside one long held transaction, whose tables
 * are published only when it is committed.
 */
#include "data/local/database.h"

#include "data/local/bound_row.h"
#include "data/local/schema_setup.h"
#include "data/local/sqlite_connection.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QCoro/QCoroSignal>

#include <sqlite3.h>

#include <map>

using namespace Qt::StringLiterals;

namespace quillora::local {

namespace detail {

std::optional<Row> firstRow(ResultSet rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    return rows.takeFirst();
}

Row requireRow(ResultSet rows, const QString& sql)
{
    if (rows.isEmpty())
        throw DatabaseError(SQLITE_NOTFOUND, u"the query returned no row"_s, sql);
    return rows.takeFirst();
}

} // namespace detail

namespace {

// After a first sync the log holds the whole school: it goes into the file once the rows are published, and the
// log is cut back, rather than left at full size for the next writer to find.
void checkpointAfterFirstSync(detail::Connection& connection) noexcept
{
    try {
        connection.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    } catch (...) {
        // Readers still on the old snapshot: the next checkpoint goes on from here.
    }
}

// The applier waits longer than the interface for a busy writer: it runs on its own thread.
constexpr int applierBusyTimeoutMs = 30000;
// Download batches touch pages all over the tables' id indexes; a larger cache keeps them from spilling, but it is
// held for as long as the device runs, and a first sync fills it whatever the school's size.
constexpr int applierCacheKiB = 16384;

} // namespace

// The writer opens with the database; the reader on the first read (on the interface's thread) and the applier
// on the first sync work (on its own thread), so that neither parses the schema before the first frame.
struct Database::Connections {
    QString path;
    std::unique_ptr<detail::Connection> writer;
    std::unique_ptr<detail::Connection> reader;
    std::unique_ptr<detail::Connection> applier;
};

struct ApplierContext::TableStatements {
    // The put and the insert take the same parameters, the id first and then `columns` in their
    // order, so one filled row serves both.
    detail::PreparedStatement put;
    detail::PreparedStatement remove;
    // A plain insert that does nothing where the row is there: unlike a replacing insert into an indexed table,
    // it needs no statement journal.
    detail::PreparedStatement insert;
    // The columns after the id, by their names in UTF-8 (as a row's JSON text names them).
    std::vector<QByteArray> columns;
};

struct ApplierContext::Statements {
    // Per table, the upsert and the delete; none for a name that is not a synced table.
    std::map<QString, std::optional<TableStatements>> tables;
    // The values of the row being put, reused from row to row.
    detail::BoundRow row;
    // The statements run through runKept, by their text.
    std::map<QString, detail::PreparedStatement> kept;
};

// --- contexts -----------------------------------------------------------------------------------------------

QCoro::Task<ResultSet> WriteContext::execute(QString sql, Params params)
{
    // The statement runs to its end inside this call; the task never suspends here.
    co_return m_connection.run(sql, params);
}

QCoro::Task<ResultSet> ReadContext::getAll(QString sql, Params params)
{
    co_return m_connection.run(sql, params);
}

QCoro::Task<std::optional<Row>> ReadContext::getOptional(QString sql, Params params)
{
    co_return detail::firstRow(m_connection.run(sql, params));
}

QCoro::Task<Row> ReadContext::get(QString sql, Params params)
{
    co_return detail::requireRow(m_connection.run(sql, params), sql);
}

ResultSet ApplierContext::execute(const QString& sql, const Params& params)
{
    return m_connection.run(sql, params);
}

qint64 ApplierContext::changes() const
{
    return sqlite3_changes64(m_connection.handle());
}

// Each distinct text stays prepared as long as the statements live, so changing values belong in
// `values` and not in the text. The count returned is that of SQLite's last insert, update or
// delete, so it has a meaning only for such statements.
qint64 ApplierContext::runKept(const QString& sql, const detail::BoundRow& values)
{
    auto found = m_statements.kept.find(sql);
    if (found == m_statements.kept.end())
        found = m_statements.kept.emplace(sql, m_connection.prepareStatement(sql)).first;
    m_connection.runBound(found->second, [&values](sqlite3_stmt* statement) { return values.bind(statement, 1); });
    return sqlite3_changes64(m_connection.handle());
}

namespace {

struct TableSql {
    QString put;
    QString remove;
    QString insert;
};

// For a table t with columns a and b the put reads INSERT OR REPLACE INTO t (id, a, b) VALUES (?,
// ?, ?), with the table and column names quoted. An unknown or local-only table gives none, which
// keeps downloads out of it.
std::optional<TableSql> applierStatementsFor(const Schema& schema, const QString& tableName)
{
    const TableSpec* table = schema.table(tableName);
    if (!table || table->localOnly)
        return std::nullopt;
    QStringList columns {u"id"_s};
    QStringList values {u"?"_s};
    for (const auto& column : table->columns) {
        columns.append(quoteIdentifier(column.name));
        values.append(u"?"_s);
    }
    const QString name = quoteIdentifier(table->name);
    const QString row = u" ("_s + columns.join(u", "_s) + u") VALUES ("_s + values.join(u", "_s) + u')';
    return TableSql {u"INSERT OR REPLACE INTO "_s + name + row, u"DELETE FROM "_s + name + u" WHERE id = ?1"_s,
        u"INSERT INTO "_s + name + row + u" ON CONFLICT DO NOTHING"_s};
}

} // namespace

ApplierContext::TableStatements* ApplierContext::statementsFor(const QString& table)
{
    // A name without statements is remembered as well, so the schema is searched once per name.
    // Map entries do not move when others are added, so the returned pointer stays good.
    auto found = m_statements.tables.find(table);
    if (found == m_statements.tables.end()) {
        std::optional<TableStatements> statements;
        if (const auto sql = applierStatementsFor(m_schema, table)) {
            std::vector<QByteArray> columns;
            // Walks the same list in the same order as the SQL text did; a different order would
            // bind values to the wrong columns.
            for (const auto& column : m_schema.table(table)->columns)
                columns.push_back(column.name.toUtf8());
            statements
                = TableStatements {m_connection.prepareStatement(sql->put), m_connection.prepareStatement(sql->remove),
                    m_connection.prepareStatement(sql->insert), std::move(columns)};
        }
        found = m_statements.tables.emplace(table, std::move(statements)).first;
    }
    return found->second ? &*found->second : nullptr;
}

// Returns false when the table is not a synced one, and then nothing is written. `rowJson` must
// stay unchanged until the statement has run, because plain strings are bound from where they lie
// in it.
bool ApplierContext::put(const QString& table, const QString& id, QByteArrayView rowJson)
{
    auto* statements = statementsFor(table);
    if (!statements)
        return false;
    detail::BoundRow& values = m_statements.row;
    values.clear();
    // The id becomes parameter 1 and the columns follow from 2 on.
    values.addText(id);
    values.addJsonColumns(rowJson, statements->columns);
    const auto bind = [&values](sqlite3_stmt* statement) { return values.bind(statement, 1); };
    // A first sync (the held transaction) finds most rows new: they are inserted, and replaced only when there.
    if (m_held) {
        m_connection.runBound(statements->insert, bind);
        // An insert that met an existing row changes nothing and counts 0; the same values then go
        // through the replacing put.
        if (sqlite3_changes64(m_connection.handle()) > 0)
            return true;
    }
    m_connection.runBound(statements->put, bind);
    return true;
}

bool ApplierContext::put(const QString& table, const QString& id, const QJsonObject& row)
{
    // The temporary JSON text lives until the inner put has returned, so the pointers bound into
    // it hold while the statement runs.
    return put(table, id, QJsonDocument(row).toJson(QJsonDocument::Compact));
}

bool ApplierContext::remove(const QString& table, const QString& id)
{
    auto* statements = statementsFor(table);
    if (!statements)
        return false;
    // Deleting a row that is not there also gives true; false is kept for a table that is not
    // synced.
    m_connection.runText(statements->remove, {id.toUtf8()});
    return true;
}

// --- opening ------------------------------------------------------------------------------------------------

Database::Database(QString path, Schema schema, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_schema(std::move(schema))
    , m_applierStatements(std::make_unique<ApplierContext::Statements>())
{
    // A single thread runs the jobs one after another in the order they were queued. The applier's
    // connection and flags rely on this and have no lock.
    m_applierThread.setMaxThreadCount(1);
    m_applierThread.setExpiryTimeout(-1);
    // Only starts the opening; the outcome comes later as ready() or openFailed().
    open();
}

Database::~Database()
{
    // A log a first sync left at full size goes into the file before the connections close.
    checkpointSoon();
    // Queued jobs use this object, so they must have ended before any member goes.
    m_applierThread.waitForDone();
    // Callers own their live queries and may keep them longer than the database, so each is told
    // that it is gone.
    for (auto* query : std::as_const(m_liveQueries))
        query->m_database = nullptr;
    // Prepared statements have to be finalized before their connection closes, so they go ahead of
    // the connections.
    m_applierStatements.reset();
}

QCoro::Task<> Database::open()
{
    QPointer<Database> self(this);
    // The job works on copies of the path and the schema and does not touch this object.
    auto opening = detail::runInPool(m_applierThread, [path = m_path, schema = m_schema] {
        auto connections = std::make_shared<Connections>();
        connections->writer = std::make_unique<detail::Connection>(path, detail::ConnectionOptions {});
        connections->writer->exec(u"PRAGMA journal_mode = WAL"_s);
        detail::applySchema(*connections->writer, schema);
        // The changes made by the set-up are dropped here, or the first write would announce them
        // as its own.
        connections->writer->takeCommittedChanges();
        connections->writer->setNextTransactionId(detail::nextUploadTransactionId(*connections->writer));
        connections->path = path;
        return connections;
    });
    // The error is held back until it is known that the object still exists.
    std::exception_ptr failure;
    std::shared_ptr<Connections> connections;
    try {
        connections = co_await opening;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Kept so that each later ensureReady() can throw the same error again.
        m_openError = failure;
        m_state = State::failed;
        QString message;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        } catch (...) {
            message = u"unknown error"_s;
        }
        Q_EMIT openFailed(message);
    } else {
        // Stored before the signal, so that a slot of ready() can query at once.
        m_connections = std::make_unique<Connections>(std::move(*connections));
        m_state = State::ready;
        Q_EMIT ready();
    }
    // Sent after success and failure alike; it wakes the coroutines waiting in ensureReady().
    Q_EMIT openingFinished();
}

QCoro::Task<> Database::waitForReady()
{
    return ensureReady();
}

QCoro::Task<> Database::ensureReady()
{
    // After this wait the state is either ready or failed, so one check is enough.
    if (m_state == State::opening)
        co_await qCoro(this, &Database::openingFinished);
    if (m_state == State::failed)
        std::rethrow_exception(m_openError);
}

// Callers make sure the database is ready first: open() fills the connections only on success.
detail::Connection& Database::writer() const
{
    return *m_connections->writer;
}

detail::Connection& Database::reader() const
{
    if (!m_connections->reader) {
        m_connections->reader
            = std::make_unique<detail::Connection>(m_connections->path, detail::ConnectionOptions {.queryOnly = true});
    }
    return *m_connections->reader;
}

// To be called on the applier's thread alone, since it opens the connection on first use without a
// lock.
detail::Connection* Database::applierConnection() const
{
    if (!m_connections->applier) {
        m_connections->applier = std::make_unique<detail::Connection>(m_connections->path,
            detail::ConnectionOptions {.queueWrites = false,
                .busyTimeoutMs = applierBusyTimeoutMs,
                .cacheKiB = applierCacheKiB,
                .triggers = false});
    }
    return m_connections->applier.get();
}

// --- statements ---------------------------------------------------------------------------------------------

ResultSet Database::runWrite(const QString& sql, const Params& params)
{
    // The destructor runs after the result is made and also when the statement throws, so tables
    // committed by then are still announced and not left for the next write.
    struct Publish {
        Database* database;
        ~Publish() { database->publishWriterChanges(); }
    } publish {this};
    return writer().run(sql, params);
}

QCoro::Task<ResultSet> Database::execute(QString sql, Params params)
{
    if (!isReady())
        co_await ensureReady();
    // The guard lives until the coroutine ends, so the lock covers both the statement and the
    // publishing of its changes.
    auto guard = co_await m_writeLock.lock();
    co_return runWrite(sql, params);
}

QCoro::Task<ResultSet> Database::getAll(QString sql, Params params)
{
    if (!isReady())
        co_await ensureReady();
    // A statement that returns rows may still write, such as INSERT ... RETURNING. It goes to the
    // writer under the write lock, as the reader is opened for queries only.
    if (!reader().isReadOnly(sql)) {
        auto guard = co_await m_writeLock.lock();
        co_return runWrite(sql, params);
    }
    auto guard = co_await m_readLock.lock();
    co_return reader().run(sql, params);
}

QCoro::Task<std::optional<Row>> Database::getOptional(QString sql, Params params)
{
    co_return detail::firstRow(co_await getAll(std::move(sql), std::move(params)));
}

QCoro::Task<Row> Database::get(QString sql, Params params)
{
    // The text is copied here and not moved, because the error for an empty result still needs it.
    auto rows = co_await getAll(sql, std::move(params));
    co_return detail::requireRow(std::move(rows), sql);
}

detail::Connection& Database::openScope(Scope scope)
{
    auto& connection = scope == Scope::write ? writer() : reader();
    // IMMEDIATE takes SQLite's write lock at the start, so a busy database fails here and not
    // halfway through the work.
    connection.exec(scope == Scope::write ? u"BEGIN IMMEDIATE"_s : u"BEGIN"_s);
    return connection;
}

// A failed COMMIT throws out of here and may leave the transaction open; the caller then calls
// again with `success` false, as disconnectAndClear() does. A read scope ends with COMMIT either
// way, as it has nothing to undo.
void Database::closeScope(Scope scope, bool success)
{
    auto& connection = scope == Scope::write ? writer() : reader();
    if (success && scope == Scope::write) {
        connection.exec(u"COMMIT"_s);
        return;
    }
    try {
        // SQLite ends a transaction by itself after some errors, so this asks first. An error in
        // here is swallowed to let the caller's own error through.
        if (connection.inTransaction())
            connection.exec(scope == Scope::write ? u"ROLLBACK"_s : u"COMMIT"_s);
    } catch (...) {
    }
    // Drops the names gathered by the undone writes, so that no live query runs for them.
    if (scope == Scope::write)
        connection.takeCommittedChanges();
}

// --- live queries -------------------------------------------------------------------------------------------

std::unique_ptr<LiveQuery> Database::watch(QString sql, Params params, const QStringList& triggerTables)
{
    // The caller owns the query; the list holds a plain pointer, which forget() has to take out
    // before the query is gone.
    std::unique_ptr<LiveQuery> query(new LiveQuery(this, std::move(sql), std::move(params), triggerTables));
    m_liveQueries.append(query.get());
    query->schedule();
    return query;
}

void Database::forget(LiveQuery* query)
{
    m_liveQueries.removeOne(query);
}

QCoro::Task<> Database::runLiveQuery(QPointer<LiveQuery> query)
{
    std::exception_ptr failure;
    try {
        if (!isReady())
            co_await ensureReady();
    } catch (...) {
        failure = std::current_exception();
    }
    // The query can be destroyed during each wait, so it is checked again after every one before
    // it is used.
    if (!query)
        co_return;
    if (failure) {
        query->m_runPending = false;
        query->fail(failure);
        co_return;
    }
    auto guard = co_await m_readLock.lock();
    if (!query)
        co_return;
    // Cleared right before the read, with no wait in between: this run covers all changes up to
    // here and does not stand for later ones.
    query->m_runPending = false;
    detail::StatementTables tables;
    ResultSet rows;
    try {
        rows = reader().run(query->m_sql, query->m_params, &tables);
    } catch (...) {
        failure = std::current_exception();
    }
    // The reader is no longer needed, so other reads need not wait while the result is handed
    // over.
    guard.release();
    if (failure)
        query->fail(failure);
    else
        query->deliver(std::move(rows), std::move(tables.read));
}

void Database::publishWriterChanges()
{
    publishChanges(writer().takeCommittedChanges());
}

void Database::publishChanges(const QSet<QString>& tables)
{
    if (tables.isEmpty())
        return;
    Q_EMIT tablesChanged(tables);
    // Iterates over a copy, since slots and schedule() may change the list. The contains() test
    // comes first because a query that has left the list may no longer exist, and its pointer must
    // not be followed.
    const auto queries = m_liveQueries;
    for (auto* query : queries) {
        if (m_liveQueries.contains(query)
            && (query->m_tables.intersects(tables) || query->m_triggerTables.intersects(tables)))
            query->schedule();
    }
}

// --- upload queue -------------------------------------------------------------------------------------------

QCoro::Task<std::optional<CrudTransaction>> Database::getNextCrudTransaction()
{
    // Picks the transaction of the oldest write: for rows 7 and 8 of transaction 3 and row 9 of
    // transaction 4 it returns 7 and 8. IS also matches a NULL `tx_id`, where = would find no row.
    const auto rows = co_await getAll(u"SELECT id, tx_id, data FROM ps_crud "
                                      "WHERE tx_id IS (SELECT tx_id FROM ps_crud ORDER BY id LIMIT 1) ORDER BY id"_s);
    if (rows.isEmpty())
        co_return std::nullopt;
    std::vector<CrudEntry> entries;
    entries.reserve(std::size_t(rows.size()));
    for (const auto& row : rows) {
        // One unreadable row throws, so a transaction is never returned with some of its writes
        // missing.
        entries.push_back(parseCrudEntry(row[u"id"].toLongLong(), row[u"tx_id"].toLongLong(), row[u"data"].toString()));
    }
    // Read before the list is moved away in the next statement.
    const qint64 transactionId = entries.front().transactionId;
    co_return CrudTransaction(this, transactionId, std::move(entries));
}

// --- clearing -----------------------------------------------------------------------------------------------

void Database::addTablesClearedWithSyncedData(const QStringList& tables)
{
    for (const auto& table : tables) {
        if (!m_extraClearedTables.contains(table))
            m_extraClearedTables.append(table);
    }
}

QCoro::Task<> Database::disconnectAndClear(ClearOptions options)
{
    // Awaited before the write lock is taken, so the handler can still write through this database
    // without waiting on a lock held here.
    if (m_disconnectHandler)
        co_await m_disconnectHandler();
    if (!isReady())
        co_await ensureReady();
    auto guard = co_await m_writeLock.lock();
    auto& connection = writer();
    // The deletes below must not enter the upload queue as local writes. There is no wait until
    // queueing is on again, so no other coroutine's write can slip in unqueued.
    connection.setQueueWrites(false);
    try {
        openScope(Scope::write);
        for (const auto& table : m_schema.tables) {
            // Local-only tables keep their rows unless the options ask for them to be cleared.
            if (!table.localOnly || options.clearLocalOnly)
                connection.run(u"DELETE FROM "_s + quoteIdentifier(table.name), {});
        }
        for (const auto& table : std::as_const(m_extraClearedTables))
            connection.run(u"DELETE FROM "_s + quoteIdentifier(table), {});
        // Writes not yet uploaded are discarded in the same transaction, so the rows and the queue
        // go together or not at all.
        connection.run(u"DELETE FROM ps_crud"_s, {});
        connection.run(u"UPDATE ps_tx SET current_tx = NULL WHERE id = 1"_s, {});
        closeScope(Scope::write, true);
    } catch (...) {
        // Also reached when BEGIN itself failed; closeScope() then finds no transaction to roll
        // back.
        connection.setQueueWrites(true);
        closeScope(Scope::write, false);
        throw;
    }
    connection.setQueueWrites(true);
    publishWriterChanges();
}

// --- sync applier -------------------------------------------------------------------------------------------

// Work inside the held transaction runs in it directly, without a savepoint of its own: a savepoint would copy
// every page the work touches into the statement journal. Work that fails there rolls the whole held
// transaction back (its owner starts again from what was committed before it).
void Database::applierBegin()
{
    if (!m_applierHeld)
        applierConnection()->exec(u"BEGIN IMMEDIATE"_s);
}

QSet<QString> Database::applierCommit()
{
    // Nothing is committed yet, so there is nothing to announce; endHeldTransaction() hands out
    // the names later.
    if (m_applierHeld)
        return {};
    applierConnection()->exec(u"COMMIT"_s);
    return applierConnection()->takeCommittedChanges();
}

void Database::applierRollback() noexcept
{
    // A failure ends the held transaction as a whole, so the next applierBegin() opens one of its
    // own.
    m_applierHeld = false;
    try {
        if (applierConnection()->inTransaction())
            applierConnection()->exec(u"ROLLBACK"_s);
    } catch (...) {
    }
    applierConnection()->takeCommittedChanges();
}

void Database::endHeld(bool commit)
{
    if (!m_applierHeld)
        return;
    // Cleared before the commit, so the transaction no longer counts as held however the commit
    // ends.
    m_applierHeld = false;
    std::exception_ptr failure;
    if (commit) {
        try {
            applierConnection()->exec(u"COMMIT"_s);
            // Marks the log for checkpointSoon(). The changed tables are left on the connection
            // for endHeldTransaction() to collect.
            m_applierCheckpointDue = true;
            return;
        } catch (...) {
            // A failed commit goes on to the rollback below and is thrown again only after that,
            // leaving no transaction open.
            failure = std::current_exception();
        }
    }
    try {
        if (applierConnection()->inTransaction())
            applierConnection()->exec(u"ROLLBACK"_s);
    } catch (...) {
    }
    applierConnection()->takeCommittedChanges();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> Database::holdApplierTransaction()
{
    if (!isReady())
        co_await ensureReady();
    auto future = detail::runInPool(m_applierThread, [this] {
        // Tested inside the job because the flag belongs to the applier's thread. A second call
        // leaves the running transaction as it is.
        if (m_applierHeld)
            return;
        applierConnection()->exec(u"BEGIN IMMEDIATE"_s);
        m_applierHeld = true;
    });
    co_await future;
}

QCoro::Task<> Database::endHeldTransaction(bool commit)
{
    if (!isReady())
        co_await ensureReady();
    // The object may be destroyed while the job is awaited, and publishing needs it.
    QPointer<Database> self(this);
    auto future = detail::runInPool(m_applierThread, [this, commit] {
        endHeld(commit);
        // After a rollback endHeld() has already dropped the names, and publishing an empty set
        // does nothing.
        return applierConnection()->takeCommittedChanges();
    });
    const QSet<QString> changed = co_await future;
    if (self)
        publishChanges(changed);
}

void Database::checkpointSoon()
{
    if (!isReady())
        return;
    m_applierThread.start([this] {
        // Runs behind the jobs queued earlier, so it sees the flag set by a commit before it. The
        // exchange lets several requests cause one checkpoint, and without a due one the
        // connection is not even opened.
        if (std::exchange(m_applierCheckpointDue, false))
            checkpointAfterFirstSync(*applierConnection());
    });
}

void Database::abandonHeldTransaction()
{
    if (!isReady())
        return;
    // Does not wait for the rollback and reports nothing; with no transaction held the job does
    // nothing.
    m_applierThread.start([this] { endHeld(false); });
}

QCoro::Task<ApplyResult> Database::applyDownload(DownloadBatch batch)
{
    // The batch moves into the work, which owns the rows for as long as it runs.
    auto work = [batch = std::move(batch)](ApplierContext& context) {
        ApplyResult result;
        for (const auto& op : batch.ops) {
            // A put and a removal in synced tables and a put in an unknown one count as one put,
            // one removal and one skipped. An unknown table does not fail the batch.
            const bool applied = op.kind == DownloadOp::Kind::put ? context.put(op.table, op.id, op.data)
                                                                  : context.remove(op.table, op.id);
            if (!applied)
                ++result.skipped;
            else if (op.kind == DownloadOp::Kind::put)
                ++result.puts;
            else
                ++result.removes;
        }
        return result;
    };
    co_return co_await applierTransaction(std::move(work));
}

} // namespace quillora::local
