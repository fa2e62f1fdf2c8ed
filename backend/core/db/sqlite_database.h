#pragma once

#include "db/database.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace quillora::backend {

// SQLite's extended result code as the store-neutral kind of failure.
SqlFault sqliteFault(int code);

class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(const std::filesystem::path& file);
    ~SqliteConnection() override;

    void exec(const std::string& sql) override;
    std::int64_t changes() const override;
    SqlDialect dialect() const override { return SqlDialect::sqlite; }
    sqlite3* handle() const { return m_db; }

    [[noreturn]] void fail(int code) const;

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
    friend class SqliteDatabase;
    static void onUpdate(void* self, int op, const char* database, const char* table, sqlite3_int64 rowid);

    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> m_cache;
    std::unordered_map<sqlite3_stmt*, std::string> m_borrowed;
    bool m_tracking = false;
    std::vector<RowChange> m_changes;
};

// The embedded store, one SQLite file: a pool of connections in WAL mode, reads on any of them at once, writes one
// at a time (BEGIN IMMEDIATE behind an in-process lock, so writers queue instead of failing busy). Writers that
// queue commit together: one of their threads at a time runs the queued writes in one transaction, each in a savepoint
// of its own, so that one that fails is rolled back alone and the others still commit. Checkpoints run on a thread
// of their own. Only one process may use the file.
//
// The writer's turns are shared fairly: a caller's bulk write holds it for at most its budget (statement_budget's
// write limit; past it the write is refused with WriteOverBudget), a group stops taking writes once it has run
// for a slice, and the writes of a caller whose last write was long run alone, one between two groups of the
// others'. A small write thus waits at most about one budget behind another caller's bulk work.
class SqliteDatabase final : public Database {
public:
    explicit SqliteDatabase(std::filesystem::path file);
    ~SqliteDatabase() override;

    void addObserver(std::shared_ptr<ChangeObserver> observer) override;
    // Counted under the write lock as each write transaction commits.
    std::uint64_t tableVersion(const std::string& table) override;

    // How many write transactions have committed so far (a group of queued writes counts once).
    std::uint64_t commits() const { return m_commits.load(); }
    // How many writes wait for the write lock.
    std::size_t queuedWrites();

protected:
    void runRead(const Body& body) override;
    void runWrite(const Body& body) override;
    // The one writer takes its turn like any other write.
    void runInTurn(const Body& body) override { runWrite(body); }

private:
    // One queued write: its body, then what became of it.
    struct WriteJob {
        explicit WriteJob(const Body& run)
            : body(run)
        {
        }
        const Body& body;
        std::string caller; // empty for the server's own writes
        std::atomic<bool> done = false; // set last, once the outcome is there
        std::exception_ptr error;
        std::vector<std::function<void()>> afterCommit;
        std::vector<std::string> changedTables;
    };

    // Takes the queued writes (at most a group's worth) and runs them in one transaction; call with the write
    // lock held.
    void runGroup();
    // The next group from the queue: the writes of callers whose last write was short, in their order, or one
    // write of a caller whose last write was long; call with the queue lock held.
    std::vector<WriteJob*> takeGroup();
    // Notes how long a caller's write of `rows` rows held the writer.
    void noteLength(const WriteJob& job, std::chrono::steady_clock::duration length, std::size_t rows);
    // The refusal of a caller's write that failed past its budget (a statement stopped by it, or refused to start,
    // whichever layer translated the failure), naming about the most rows that fit; nullptr when it failed within
    // its time. `rowsChanged` rows had changed by then, the write's own statements done after `bodyTime` when
    // only the observers' work was left.
    std::exception_ptr overBudget(std::size_t rowsChanged, std::optional<std::chrono::steady_clock::duration> bodyTime);
    // What one changed row costs, from a caller's write that went through.
    void noteRowCost(std::size_t rowsChanged, std::chrono::steady_clock::duration length);
    // Runs one write of a group inside its savepoint; false when the whole transaction was lost with it.
    bool runInGroup(SqliteConnection& connection, WriteJob& job);
    class Lease {
    public:
        explicit Lease(SqliteDatabase& database)
            : m_database(database)
            , m_connection(database.acquire())
        {
        }
        ~Lease() { m_database.release(std::move(m_connection)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        SqliteConnection& connection() { return *m_connection; }

    private:
        SqliteDatabase& m_database;
        std::unique_ptr<SqliteConnection> m_connection;
    };

    std::unique_ptr<SqliteConnection> acquire();
    void release(std::unique_ptr<SqliteConnection> connection);
    static int onWalCommit(void* self, sqlite3*, const char*, int frames);
    void checkpoints();

    std::filesystem::path m_file;
    std::mutex m_poolLock;
    std::vector<std::unique_ptr<SqliteConnection>> m_idle;
    std::mutex m_writeLock; // held by the thread running a group
    std::mutex m_queueLock;
    std::deque<WriteJob*> m_queue;
    bool m_groupRunning = false; // under the queue lock
    // Microseconds of the writer one changed row of a caller's write costs, as last measured.
    std::atomic<double> m_microsPerRow = 0;
    std::condition_variable m_groupEnded;
    // Callers whose last write was long (under the queue lock), and whether the last group was of short ones.
    std::unordered_set<std::string> m_longWriters;
    bool m_shortRanLast = false;
    std::atomic<std::uint64_t> m_commits = 0;
    std::mutex m_versionLock;
    std::unordered_map<std::string, std::uint64_t> m_tableVersions;
    std::vector<std::shared_ptr<ChangeObserver>> m_observers;

    // The log is folded into the file by a thread of its own, so no writer waits for the disk.
    std::mutex m_checkpointLock;
    std::condition_variable m_checkpointWanted;
    bool m_checkpointDue = false;
    bool m_stopping = false;
    std::thread m_checkpointer;
};

} // namespace quillora::backend
