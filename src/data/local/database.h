#pragma once

#include "data/local/async_mutex.h"
#include "data/local/crud.h"
#include "data/local/database_error.h"
#include "data/local/download_batch.h"
#include "data/local/live_query.h"
#include "data/local/pool_future.h"
#include "data/local/row.h"
#include "data/local/schema/schema.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace quillora::local {

namespace detail {
class BoundRow;
class Connection;
struct StatementTables;

template <typename> struct TaskValue;
template <typename T> struct TaskValue<QCoro::Task<T>> {
    using type = T;
};

std::optional<Row> firstRow(ResultSet rows);
Row requireRow(ResultSet rows, const QString& sql);
} // namespace detail

// The reads of one consistent snapshot. Valid only inside the action given to readLock.
class ReadContext {
public:
    QCoro::Task<ResultSet> getAll(QString sql, Params params = {});
    QCoro::Task<std::optional<Row>> getOptional(QString sql, Params params = {});
    QCoro::Task<Row> get(QString sql, Params params = {});

protected:
    friend class Database;
    explicit ReadContext(detail::Connection& connection)
        : m_connection(connection)
    {
    }
    detail::Connection& m_connection;
};

// The statements of one local write transaction; its reads see its own writes. Valid only inside the action
// given to writeTransaction.
class WriteContext : public ReadContext {
public:
    QCoro::Task<ResultSet> execute(QString sql, Params params = {});

private:
    friend class Database;
    using ReadContext::ReadContext;
};

// The sync applier's statements, run on its own thread and connection inside one transaction; its writes
// are never queued for upload.
class ApplierContext {
public:
    ResultSet execute(const QString& sql, const Params& params = {});
    // The rows the last insert, update or delete run here changed (the applier's connection fires no trigger).
    qint64 changes() const;
    // Runs a statement that this connection prepares once and keeps, with `values` bound from the first
    // parameter on and no rows read back: for the statements run once per downloaded change. The rows it changed.
    qint64 runKept(const QString& sql, const detail::BoundRow& values);
    // Inserts or replaces a row of a synced table from its JSON object (members matched to the columns, absent
    // ones NULL); false when the table is not one.
    bool put(const QString& table, const QString& id, const QJsonObject& row);
    // The same from the object's JSON text.
    bool put(const QString& table, const QString& id, QByteArrayView rowJson);
    // Deletes a row of a synced table; false when the table is not one.
    bool remove(const QString& table, const QString& id);
    // Whether this work runs inside the held transaction (see Database::holdApplierTransaction).
    bool inHeldTransaction() const { return m_held; }

private:
    friend class Database;
    struct Statements;
    struct TableStatements;
    TableStatements* statementsFor(const QString& table);
    ApplierContext(detail::Connection& connection, const Schema& schema, Statements& statements, bool held)
        : m_connection(connection)
        , m_schema(schema)
        , m_statements(statements)
        , m_held(held)
    {
    }
    detail::Connection& m_connection;
    const Schema& m_schema;
    Statements& m_statements;
    bool m_held;
};

struct ClearOptions {
    // Also empty the local-only tables (kept by default).
    bool clearLocalOnly = false;
};

// The device's local database: the schema's tables in one SQLite file (WAL mode), the upload queue filled by
// triggers, live queries, and the sync applier's own connection and thread. Opening starts at construction;
// every operation waits for it. Operations are tasks; most complete before they return.
class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(QString path, Schema schema = appSchema(), QObject* parent = nullptr);
    ~Database() override;

    const QString& path() const { return m_path; }
    const Schema& schema() const { return m_schema; }

    bool isReady() const { return m_state == State::ready; }
    // Completes once the file is open with the schema applied; rethrows the failure to open it.
    QCoro::Task<> waitForReady();

    // Runs one statement as a write of its own (its own transaction) and returns its rows, such as those of
    // INSERT ... RETURNING.
    QCoro::Task<ResultSet> execute(QString sql, Params params = {});
    // Reads; a statement that writes is run as execute() runs it.
    QCoro::Task<ResultSet> getAll(QString sql, Params params = {});
    QCoro::Task<std::optional<Row>> getOptional(QString sql, Params params = {});
    // The first row; fails with a DatabaseError when there is none.
    QCoro::Task<Row> get(QString sql, Params params = {});

    // A live query of the statement; `triggerTables` re-run it too.
    std::unique_ptr<LiveQuery> watch(QString sql, Params params = {}, const QStringList& triggerTables = {});

    // Runs `action(WriteContext&)` (a coroutine) in one transaction: commits when it completes, rolls back and
    // rethrows when it fails; its queued writes share one transaction id. Other writes wait meanwhile.
    template <typename Action>
    auto writeTransaction(Action action)
        -> QCoro::Task<typename detail::TaskValue<std::invoke_result_t<Action&, WriteContext&>>::type>;
    // Runs `action(ReadContext&)` (a coroutine) on one snapshot of the database.
    template <typename Action>
    auto readLock(Action action)
        -> QCoro::Task<typename detail::TaskValue<std::invoke_result_t<Action&, ReadContext&>>::type>;

    // The oldest queued local transaction with its writes, or none when the queue is empty.
    QCoro::Task<std::optional<CrudTransaction>> getNextCrudTransaction();

    // Runs the disconnect handler (the sync client's), then in one write transaction empties every synced
    // table and the upload queue (and the tables added below); local-only tables keep their rows unless asked.
    QCoro::Task<> disconnectAndClear(ClearOptions options = {});
    void setDisconnectHandler(std::function<QCoro::Task<>()> handler) { m_disconnectHandler = std::move(handler); }
    // Tables outside the schema (the sync client's own) that disconnectAndClear empties as well.
    void addTablesClearedWithSyncedData(const QStringList& tables);

    // Applies a batch of the sync download in one transaction on the applier's connection, without queueing;
    // live queries hear of it once.
    QCoro::Task<ApplyResult> applyDownload(DownloadBatch batch);
    // Runs `work(ApplierContext&)` (a plain function) on the applier's thread in one transaction; commits when
    // it returns, rolls back and rethrows when it throws; live queries hear of its changes once.
    template <typename Work>
    auto applierTransaction(Work work) -> QCoro::Task<std::invoke_result_t<Work&, ApplierContext&>>;
    // Opens a transaction on the applier's connection that spans the applier transactions run until
    // endHeldTransaction (run in it directly, without savepoints): nothing they write is seen, nor heard of,
    // before it commits, and one that fails rolls it all back. Other writers wait meanwhile, so it is held only
    // while work arrives.
    QCoro::Task<> holdApplierTransaction();
    // Commits the held transaction (or rolls it back); nothing when none is held.
    QCoro::Task<> endHeldTransaction(bool commit);
    // After a committed held transaction (a first sync) the log holds all it wrote: on the applier's thread,
    // after the work already asked for, the log goes into the file and is cut back. Nothing otherwise.
    void checkpointSoon();
    // Rolls the held transaction back without waiting (for owners that go away).
    void abandonHeldTransaction();

Q_SIGNALS:
    void ready();
    void openFailed(const QString& message);
    // After every committed local transaction and applied batch, with the names (lower case) of the tables
    // it changed.
    void tablesChanged(const QSet<QString>& tables);
    // Opening ended, well or not.
    void openingFinished();

private:
    enum class State { opening, ready, failed };
    struct Connections;
    friend class LiveQuery;

    QCoro::Task<> open();
    QCoro::Task<> ensureReady();
    detail::Connection& writer() const;
    detail::Connection& reader() const;
    enum class Scope { write, read };
    template <typename Context, typename Action>
    auto inScope(Scope scope, Action action)
        -> QCoro::Task<typename detail::TaskValue<std::invoke_result_t<Action&, Context&>>::type>;
    ResultSet runWrite(const QString& sql, const Params& params);
    // A write scope is a transaction that takes the write lock at once; a read scope one snapshot.
    detail::Connection& openScope(Scope scope);
    // Commits (or ends the snapshot); on failure rolls back and never throws.
    void closeScope(Scope scope, bool success);
    void publishWriterChanges();
    void publishChanges(const QSet<QString>& tables);
    QCoro::Task<> runLiveQuery(QPointer<LiveQuery> query);
    void forget(LiveQuery* query);

    // The applier's side (runs on m_applierThread).
    detail::Connection* applierConnection() const;
    void applierBegin();
    QSet<QString> applierCommit();
    void applierRollback() noexcept;
    void endHeld(bool commit);
    template <typename Work>
    QFuture<std::pair<std::invoke_result_t<Work&, ApplierContext&>, QSet<QString>>> startApplier(Work work);

    QString m_path;
    Schema m_schema;
    State m_state = State::opening;
    std::exception_ptr m_openError;
    std::unique_ptr<Connections> m_connections;
    std::unique_ptr<ApplierContext::Statements> m_applierStatements;
    detail::AsyncMutex m_writeLock;
    detail::AsyncMutex m_readLock;
    QThreadPool m_applierThread;
    bool m_applierHeld = false; // used on the applier's thread only
    bool m_applierCheckpointDue = false; // likewise
    QList<LiveQuery*> m_liveQueries;
    std::function<QCoro::Task<>()> m_disconnectHandler;
    QStringList m_extraClearedTables;
};

template <typename Action>
auto Database::writeTransaction(Action action)
    -> QCoro::Task<typename detail::TaskValue<std::invoke_result_t<Action&, WriteContext&>>::type>
{
    return inScope<WriteContext>(Scope::write, std::move(action));
}

template <typename Action>
auto Database::readLock(Action action)
    -> QCoro::Task<typename detail::TaskValue<std::invoke_result_t<Action&, ReadContext&>>::type>
{
    return inScope<ReadContext>(Scope::read, std::move(action));
}

template <typename Context, typename Action>
auto Database::inScope(Scope scope, Action action)
    -> QCoro::Task<typename detail::TaskValue<std::invoke_result_t<Action&, Context&>>::type>
{
    using Result = typename detail::TaskValue<std::invoke_result_t<Action&, Context&>>::type;
    if (!isReady())
        co_await ensureReady();
    auto guard = co_await (scope == Scope::write ? m_writeLock : m_readLock).lock();
    Context context(openScope(scope));
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
    try {
        if constexpr (std::is_void_v<Result>) {
            co_await action(context);
            result.emplace(true);
        } else {
            result.emplace(co_await action(context));
        }
        closeScope(scope, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        closeScope(scope, false);
        std::rethrow_exception(failure);
    }
    if (scope == Scope::write)
        publishWriterChanges();
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*result);
}

template <typename Work>
QFuture<std::pair<std::invoke_result_t<Work&, ApplierContext&>, QSet<QString>>> Database::startApplier(Work work)
{
    using Result = std::invoke_result_t<Work&, ApplierContext&>;
    return detail::runInPool(m_applierThread, [this, work = std::move(work)]() mutable {
        applierBegin();
        ApplierContext context(*applierConnection(), m_schema, *m_applierStatements, m_applierHeld);
        try {
            Result result = work(context);
            return std::pair<Result, QSet<QString>>(std::move(result), applierCommit());
        } catch (...) {
            applierRollback();
            throw;
        }
    });
}

template <typename Work>
auto Database::applierTransaction(Work work) -> QCoro::Task<std::invoke_result_t<Work&, ApplierContext&>>
{
    using Result = std::invoke_result_t<Work&, ApplierContext&>;
    if (!isReady())
        co_await ensureReady();
    QPointer<Database> self(this); // the batch may finish after the database is gone
    if constexpr (std::is_void_v<Result>) {
        // Named, not a temporary of the co_await expression: GCC 12 destroys those twice.
        auto returningWork = [work = std::move(work)](ApplierContext& context) mutable {
            work(context);
            return true;
        };
        auto future = startApplier(std::move(returningWork));
        auto outcome = co_await future;
        if (self)
            publishChanges(outcome.second);
    } else {
        auto future = startApplier(std::move(work));
        auto outcome = co_await future;
        if (self)
            publishChanges(outcome.second);
        co_return std::move(outcome.first);
    }
}

} // namespace quillora::local
