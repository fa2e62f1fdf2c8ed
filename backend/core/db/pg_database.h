#pragma once

#include "db/database.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

struct pg_conn;
struct pg_result;

namespace quillora::backend {

// A SQLSTATE as the store-neutral kind of failure.
SqlFault postgresFault(const std::string& sqlstate);

// One libpq connection. Statements are prepared once per connection and kept; rows come back whole, as text, and
// are read by their column's type.
class PgConnection final : public Connection {
public:
    explicit PgConnection(const std::string& url);
    ~PgConnection() override;

    void exec(const std::string& sql) override;
    std::int64_t changes() const override { return m_changes; }
    SqlDialect dialect() const override { return SqlDialect::postgresql; }

    // Runs `sql` as it is (no rewriting): the store's own statements.
    void run(const std::string& sql);
    // Answers the rows `sql` gives, each cell as text (NULL as empty).
    std::vector<std::vector<std::string>> rows(const std::string& sql);
    // Sets the statements' time limit back to the server's budget.
    void restoreTimeout();

protected:
    void* open(const std::string& sql) override;
    void giveBack(void* handle) override;
    int parameterCount(void* handle) const override;
    void bindValue(void* handle, int index, const SqlValue& value) override;
    bool stepRow(void* handle) override;
    int columnCount(void* handle) const override;
    bool columnIsNull(void* handle, int column) const override;
    std::int64_t columnInteger(void* handle, int column) const override;
    double columnReal(void* handle, int column) const override;
    std::string columnText(void* handle, int column) const override;
    SqlValue columnValue(void* handle, int column) const override;

private:
    friend class PgDatabase;
    struct Prepared;
    struct Cursor;
    [[noreturn]] void fail(pg_result* result) const;

    pg_conn* m_conn = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Prepared>> m_prepared;
    std::int64_t m_changes = 0;
    int m_timeoutMs = 0;
};

// The store on a PostgreSQL database (postgresql://… as libpq reads it), for several server processes at once. Each
// write runs in a SERIALIZABLE transaction of its own on a pooled connection, so writes of different rows go on side
// by side and a check a write made still holds when it commits; a write that loses a conflict starts again, and one
// that keeps losing runs alone for a try. A caller's bulk writes take turns in a process (once one changed many
// rows, or lost a conflict after a long try): sent at once, they would otherwise make each other lose (each reads
// much of what the others change) until one runs alone, and every other school's writes wait for it then. Rows carry a
// row number, and a trigger reports each changed row to the write's own session, as SQLite's update hook does.
class PgDatabase final : public Database {
public:
    explicit PgDatabase(std::string url);
    ~PgDatabase() override;

    void addObserver(std::shared_ptr<ChangeObserver> observer) override;
    // Each write that changed rows is announced to the other processes on the database once it has committed; a
    // connection of its own listens for theirs.
    void onOtherProcessWrites(std::function<void()> listener) override;
    // Another process may change any table at any time: the version changes on every call, so a writer always
    // matches its rows again inside its transaction.
    std::uint64_t tableVersion(const std::string& table) override;

    // How many writes started again after losing a conflict.
    std::uint64_t retries() const { return m_retries.load(); }

protected:
    void runRead(const Body& body) override;
    void runWrite(const Body& body) override;
    // READ COMMITTED under an advisory lock held to commit.
    void runInTurn(const Body& body) override;

private:
    class Lease;
    // Ends a try that failed: its transaction and its after-commit work are dropped.
    static void rollBack(PgConnection& connection);
    // Runs the after-commit work of a try that committed; false when there was none.
    static bool runAfterCommit(PgConnection& connection);
    std::unique_ptr<PgConnection> acquire();
    void release(std::unique_ptr<PgConnection> connection);

    std::string m_url;
    std::mutex m_poolLock;
    std::vector<std::unique_ptr<PgConnection>> m_idle;
    std::mutex m_observerLock;
    std::vector<std::shared_ptr<ChangeObserver>> m_observers;
    std::atomic<std::uint64_t> m_versions = 0;
    std::atomic<std::uint64_t> m_retries = 0;

    // The turn of each caller whose writes run or wait now (one at a time per caller); dropped with its last one.
    class CallerTurn;
    struct Turn {
        std::mutex mutex;
        int users = 0;
    };
    std::mutex m_turnsLock;
    std::unordered_map<std::string, Turn> m_turns;
    // Callers whose last write was a bulk write (under the turns' lock).
    std::unordered_set<std::string> m_bulkCallers;
    bool isBulkCaller(const std::string& caller);
    void noteBulkCaller(const std::string& caller, bool bulk);

    // Listens for the announcements of the other processes; this process's own carry its token and are skipped.
    void listen();
    void tellOtherProcessWrites();
    const std::string m_processToken;
    std::mutex m_listenerLock;
    std::function<void()> m_otherWrites;
    std::atomic<bool> m_stopping = false;
    std::thread m_listener;

    // Announces this process's committed writes to the others, from a connection of its own.
    void announceWrite();
    void announce();
    std::mutex m_announceLock;
    std::condition_variable m_announceWanted;
    bool m_announceDue = false;
    std::thread m_announcer;
};

} // namespace quillora::backend
