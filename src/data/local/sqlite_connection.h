#pragma once

#include "data/local/row.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <QByteArrayView>

#include <initializer_list>
#include <list>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace quillora::local::detail {

// What SQLite's authorizer reported while a statement was prepared: the tables it reads and the tables
// it (or a trigger it fires) writes. Names are lower case.
struct StatementTables {
    QSet<QString> read;
    QSet<QString> written;
    // Written only by the upload-queue triggers, which do nothing on a connection that does not queue.
    QSet<QString> writtenByQueue;
    bool readOnly = true;
};

// A statement prepared once and run many times (the sync applier's upserts); owned by its holder.
class PreparedStatement {
public:
    PreparedStatement() = default;
    PreparedStatement(PreparedStatement&& other) noexcept;
    PreparedStatement& operator=(PreparedStatement&& other) noexcept;
    ~PreparedStatement();

    explicit operator bool() const { return m_stmt != nullptr; }

private:
    friend class Connection;
    QString m_sql;
    sqlite3_stmt* m_stmt = nullptr;
    StatementTables m_tables;
};

struct ConnectionOptions {
    bool queryOnly = false; // refuses every write
    bool queueWrites = true; // the upload-queue triggers record this connection's writes
    int busyTimeoutMs = 5000;
    int cacheKiB = 8192;
    // Triggers fire for this connection's writes. A connection whose every trigger would do nothing (the
    // applier: none queues its writes) turns them off, so that its single-row writes need no statement journal.
    bool triggers = true;
};

// One SQLite connection: prepared statements cached by their text, values bound and rows read, and the
// tables changed by committed transactions collected for the live queries. Used by one thread at a time.
class Connection {
public:
    Connection(const QString& path, ConnectionOptions options);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement with its parameters and returns its rows. `tables`, when given, receives what the
    // statement reads and writes.
    ResultSet run(const QString& sql, const Params& params, StatementTables* tables = nullptr);
    // Prepares a statement kept by the caller, and runs it with UTF-8 text parameters (a null view binds NULL).
    PreparedStatement prepareStatement(const QString& sql);
    void runText(PreparedStatement& statement, std::initializer_list<QByteArrayView> params);
    // Runs a statement kept by the caller with typed parameters.
    void runPrepared(PreparedStatement& statement, const Params& params);
    // Runs a statement kept by the caller whose parameters `bind(stmt)` sets on SQLite's statement itself,
    // returning SQLite's code of the first bind that failed (SQLITE_OK when none did).
    template <typename Bind> void runBound(PreparedStatement& statement, Bind&& bind)
    {
        finishBound(statement, bind(statement.m_stmt));
    }
    // Whether the statement only reads (prepared and cached on the way).
    bool isReadOnly(const QString& sql);
    // Runs statements without parameters (transaction control, pragmas, schema changes); not cached.
    void exec(const QString& sql);

    bool inTransaction() const;
    // Turns the upload-queue triggers on or off for this connection.
    void setQueueWrites(bool on) { m_options.queueWrites = on; }
    bool queueWrites() const { return m_options.queueWrites; }
    // The transaction id handed to the next transaction that queues a write.
    void setNextTransactionId(qint64 id) { m_nextTxId = id; }
    // The tables changed by transactions committed since the last call; rolled-back changes never appear.
    QSet<QString> takeCommittedChanges();
    // Drops every cached statement (before the schema is rebuilt).
    void clearStatementCache();

    sqlite3* handle() const { return m_db; }

private:
    PreparedStatement compile(const QString& sql);
    PreparedStatement& prepare(const QString& sql);
    void bind(const PreparedStatement& statement, const Params& params);
    ResultSet step(PreparedStatement& statement);
    void finishBound(PreparedStatement& statement, int bound);
    [[noreturn]] void fail(int rc, const QString& sql) const;
    void absorbCurrentStatement();
    qint64 transactionId();
    void registerFunctions();

    static int authorize(void* self, int action, const char* a, const char* b, const char* db, const char* trigger);
    static int onCommit(void* self);
    static void onRollback(void* self);

    sqlite3* m_db = nullptr;
    ConnectionOptions m_options;
    std::list<PreparedStatement> m_cache; // most recently used first
    QHash<QString, std::list<PreparedStatement>::iterator> m_cacheIndex;
    StatementTables* m_capture = nullptr;
    // The tables of the statement being stepped: what its changes are recorded under, and what SQLite's
    // preparing it again after a schema change (another connection's) captures afresh.
    StatementTables* m_currentWrites = nullptr;
    bool m_recaptured = false;
    qint64 m_changesBefore = 0;
    QSet<QString> m_pending;
    QSet<QString> m_committed;
    std::optional<qint64> m_txId;
    qint64 m_nextTxId = 1;
};

} // namespace quillora::local::detail
