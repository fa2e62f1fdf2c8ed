#pragma once

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

namespace quillora::backend {

// One SQL value: NULL, an integer, a real or a text.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// A value as the text rules compare: nothing for NULL, numbers in decimal.
std::optional<std::string> sqlText(const SqlValue& value);

// A failing SQLite call, with its extended result code.
class SqlError : public std::runtime_error {
public:
    SqlError(int code, const std::string& message)
        : std::runtime_error(message)
        , m_code(code)
    {
    }
    int code() const { return m_code; }
    int primaryCode() const { return m_code & 0xff; }

private:
    int m_code;
};

class Connection;

// A prepared statement borrowed from its connection's cache; reset and handed back when it goes.
class Statement {
public:
    Statement(Connection& connection, sqlite3_stmt* statement)
        : m_connection(&connection)
        , m_statement(statement)
    {
    }
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

    Statement& bind(int index, const SqlValue& value);
    // Binds values[i] to ?(i+1), as far as the statement has parameters.
    Statement& bindAll(const std::vector<SqlValue>& values);
    // Steps once: true while a row is there.
    bool step();
    // Steps to the end.
    void run();

    int columnCount() const;
    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    SqlValue value(int column) const;

private:
    Connection* m_connection;
    sqlite3_stmt* m_statement;
};

enum class ChangeKind { insert, update, remove };

// One row changed by a write transaction, as SQLite reports it.
struct RowChange {
    ChangeKind kind;
    std::string table;
    std::int64_t rowid;
};

class Connection {
public:
    explicit Connection(const std::filesystem::path& file);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Statement prepare(const std::string& sql);
    void exec(const std::string& sql);
    // Runs a statement with values and answers the first column of its first row, or nullopt.
    std::optional<SqlValue> scalar(const std::string& sql, const std::vector<SqlValue>& values = {});
    std::int64_t changes() const;
    sqlite3* handle() const { return m_db; }
    // Runs `action` once the current transaction has committed (never when it rolls back).
    void afterCommit(std::function<void()> action) { m_afterCommit.push_back(std::move(action)); }

    [[noreturn]] void fail(int code) const;

private:
    friend class Database;
    friend class Statement;
    void giveBack(sqlite3_stmt* statement);
    static void onUpdate(void* self, int op, const char* database, const char* table, sqlite3_int64 rowid);

    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> m_cache;
    std::unordered_map<sqlite3_stmt*, std::string> m_borrowed;
    bool m_tracking = false;
    std::vector<RowChange> m_changes;
    std::vector<std::function<void()>> m_afterCommit;
};

// Told, inside each write transaction and before it commits, which rows it changed; it may write through the
// connection it is given (its own writes are not reported again). The sync service's op log hangs here.
class ChangeObserver {
public:
    virtual ~ChangeObserver() = default;
    virtual void rowsChanged(Connection& connection, const std::vector<RowChange>& changes) = 0;
};

// The server's SQLite file: a pool of connections in WAL mode, reads on any of them at once, writes one at a
// time (BEGIN IMMEDIATE behind an in-process lock, so writers queue instead of failing busy). Writers that queue
// commit together: the first to get the lock runs every queued write in one transaction, each in a savepoint of
// its own, so that one that fails is rolled back alone and the others still commit. Checkpoints run on a thread
// of their own.
class Database {
public:
    explicit Database(std::filesystem::path file);
    ~Database();

    template <typename F> auto read(F&& body) -> decltype(body(std::declval<Connection&>()))
    {
        Lease lease(*this);
        return readTransaction(lease.connection(), std::forward<F>(body));
    }

    // Runs `body` in a write transaction, possibly shared with other queued writes; answers or throws once that
    // transaction has committed (or `body` failed, which rolls back `body`'s changes alone).
    template <typename F> auto write(F&& body) -> decltype(body(std::declval<Connection&>()))
    {
        using Result = decltype(body(std::declval<Connection&>()));
        if constexpr (std::is_void_v<Result>) {
            WriteJob job([&body](Connection& connection) { body(connection); });
            submit(job);
        } else {
            std::optional<Result> result;
            WriteJob job([&body, &result](Connection& connection) { result.emplace(body(connection)); });
            submit(job);
            return std::move(*result);
        }
    }

    void addObserver(std::shared_ptr<ChangeObserver> observer);

    // How many write transactions have committed so far (a group of queued writes counts once).
    std::uint64_t commits() const { return m_commits.load(); }
    // How many writes wait for the write lock.
    std::size_t queuedWrites();
    // How many write transactions that changed `table` have committed so far. Counted under the write lock as
    // each commits, so a reader that notes it before its read transaction and finds it unchanged inside a later
    // write knows that no row of the table changed in between.
    std::uint64_t tableVersion(const std::string& table);

private:
    // One queued write: its body, then what became of it.
    struct WriteJob {
        explicit WriteJob(std::function<void(Connection&)> run)
            : body(std::move(run))
        {
        }
        std::function<void(Connection&)> body;
        bool done = false;
        std::exception_ptr error;
        std::vector<std::function<void()>> afterCommit;
        std::vector<std::string> changedTables;
    };

    // Queues `job` and waits until a group holding it has committed; rethrows its failure.
    void submit(WriteJob& job);
    // Takes the queued writes (at most a group's worth) and runs them in one transaction; call with the write
    // lock held.
    void runGroup();
    // Runs one write of a group inside its savepoint; false when the whole transaction was lost with it.
    bool runInGroup(Connection& connection, WriteJob& job);
    class Lease {
    public:
        explicit Lease(Database& database)
            : m_database(database)
            , m_connection(database.acquire())
        {
        }
        ~Lease() { m_database.release(std::move(m_connection)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection& connection() { return *m_connection; }

    private:
        Database& m_database;
        std::unique_ptr<Connection> m_connection;
    };

    // A read transaction: nothing it does is tracked, and it ends by COMMIT (or ROLLBACK when `body` throws).
    template <typename F> auto readTransaction(Connection& connection, F&& body) -> decltype(body(connection))
    {
        connection.exec("BEGIN");
        try {
            if constexpr (std::is_void_v<decltype(body(connection))>) {
                body(connection);
                connection.exec("COMMIT");
            } else {
                auto result = body(connection);
                connection.exec("COMMIT");
                return result;
            }
        } catch (...) {
            sqlite3_exec(connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    std::unique_ptr<Connection> acquire();
    void release(std::unique_ptr<Connection> connection);
    static int onWalCommit(void* self, sqlite3*, const char*, int frames);
    void checkpoints();

    std::filesystem::path m_file;
    std::mutex m_poolLock;
    std::vector<std::unique_ptr<Connection>> m_idle;
    std::mutex m_writeLock;
    std::mutex m_queueLock;
    std::deque<WriteJob*> m_queue;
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
