#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quillora::backend {

// One SQL value: NULL, an integer, a real or a text.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// A value as the text rules compare: nothing for NULL, numbers in decimal.
std::optional<std::string> sqlText(const SqlValue& value);

// What went wrong in a failing statement, the same whichever store ran it.
enum class SqlFault {
    unique, // a primary key or unique constraint
    notNull,
    check,
    foreignKey,
    otherConstraint,
    busy, // a lock could not be had, or the transaction lost a conflict with another one: try again
    interrupted, // the statement ran past its time
    full,
    readOnly,
    other,
};

// A failing store call: its kind, the store's own code (SQLite's extended result code, or 0) and its message.
class SqlError : public std::runtime_error {
public:
    SqlError(SqlFault fault, int code, const std::string& message)
        : std::runtime_error(message)
        , m_fault(fault)
        , m_code(code)
    {
    }
    SqlFault fault() const { return m_fault; }
    bool isConstraint() const { return m_fault <= SqlFault::otherConstraint; }
    int code() const { return m_code; }

private:
    SqlFault m_fault;
    int m_code;
};

// A caller's write stopped because it held the single writer past its budget; nothing of it was kept. It had
// changed `rowsChanged` rows by then; `rowsThatFit` is about the most rows one such write changes within the budget.
class WriteOverBudget : public SqlError {
public:
    WriteOverBudget(std::chrono::milliseconds budget, std::int64_t rowsChanged, std::int64_t rowsThatFit);
    std::chrono::milliseconds budget() const { return m_budget; }
    std::int64_t rowsChanged() const { return m_rowsChanged; }
    std::int64_t rowsThatFit() const { return m_rowsThatFit; }

private:
    std::chrono::milliseconds m_budget;
    std::int64_t m_rowsChanged;
    std::int64_t m_rowsThatFit;
};

class Connection;

// A prepared statement borrowed from its connection; reset and handed back when it goes. The connection's store
// does the work: the statement is only its handle.
class Statement {
public:
    Statement(Connection& connection, void* handle)
        : m_connection(&connection)
        , m_handle(handle)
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
    void* m_handle;
};

// The SQL a store reads, for the few statements whose form differs between the two.
enum class SqlDialect { sqlite, postgresql };

// The function that builds a JSON object from keys and values, keeping their order.
inline const char* jsonObjectFunction(SqlDialect dialect)
{
    return dialect == SqlDialect::postgresql ? "json_build_object(" : "json_object(";
}

// " IN (…)" over the integers of a JSON array text given as `parameter`. On PostgreSQL an array the row numbers'
// index is searched with: as a join, the planner may read the whole array again for each row of a table whose size
// it has not measured yet.
inline std::string inIntegerList(SqlDialect dialect, const std::string& parameter)
{
    const std::string integers = "SELECT CAST(value AS BIGINT) FROM json_each(" + parameter + ")";
    return dialect == SqlDialect::postgresql ? " = ANY (ARRAY(" + integers + "))" : " IN (" + integers + ")";
}

enum class ChangeKind { insert, update, remove };

// One row changed by a write transaction.
struct RowChange {
    ChangeKind kind;
    std::string table;
    std::int64_t rowid;
};

// One connection of a store, lent to one read or write at a time. Statements use numbered parameters (?1, ?2…)
// and the SQL both stores understand; what differs goes through the store's dialect.
class Connection {
public:
    virtual ~Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Statement prepare(const std::string& sql) { return Statement(*this, open(sql)); }
    // Runs one or more statements without parameters or limits (the server's own statements).
    virtual void exec(const std::string& sql) = 0;
    // Runs a statement with values and answers the first column of its first row, or nullopt.
    std::optional<SqlValue> scalar(const std::string& sql, const std::vector<SqlValue>& values = {});
    // How many rows the last statement changed.
    virtual std::int64_t changes() const = 0;
    virtual SqlDialect dialect() const = 0;
    // Runs `action` once the current transaction has committed (never when it rolls back).
    void afterCommit(std::function<void()> action) { m_afterCommit.push_back(std::move(action)); }

protected:
    Connection() = default;
    friend class Statement;

    virtual void* open(const std::string& sql) = 0;
    virtual void giveBack(void* handle) = 0;
    virtual int parameterCount(void* handle) const = 0;
    virtual void bindValue(void* handle, int index, const SqlValue& value) = 0;
    virtual bool stepRow(void* handle) = 0;
    virtual int columnCount(void* handle) const = 0;
    virtual bool columnIsNull(void* handle, int column) const = 0;
    virtual std::int64_t columnInteger(void* handle, int column) const = 0;
    virtual double columnReal(void* handle, int column) const = 0;
    virtual std::string columnText(void* handle, int column) const = 0;
    virtual SqlValue columnValue(void* handle, int column) const = 0;

    std::vector<std::function<void()>> m_afterCommit;
};

// Told, inside each write transaction and before it commits, which rows it changed; it may write through the
// connection it is given (its own writes are not reported again). The sync service's op log hangs here.
class ChangeObserver {
public:
    virtual ~ChangeObserver() = default;
    virtual void rowsChanged(Connection& connection, const std::vector<RowChange>& changes) = 0;
};

// The server's store. Reads run at once on any connection; a write runs in a transaction of its own (or shares
// one with other writes, each in a savepoint) and answers once it has committed, or throws having changed
// nothing.
class Database {
public:
    virtual ~Database() = default;

    template <typename F> auto read(F&& body) -> decltype(body(std::declval<Connection&>()))
    {
        return run(&Database::runRead, std::forward<F>(body));
    }

    // Runs `body` in a write transaction; answers or throws once that transaction has committed (or `body`
    // failed, which rolls back `body`'s changes alone).
    template <typename F> auto write(F&& body) -> decltype(body(std::declval<Connection&>()))
    {
        return run(&Database::runWrite, std::forward<F>(body));
    }

    // Runs `body` as the store's own bookkeeping, one such write at a time across every process sharing the
    // store: each of its statements sees what other writes had committed when it started, and its changes are
    // reported to no observer. Only for work that other writes' changes cannot make wrong, such as taking in the
    // rows they noted.
    template <typename F> void writeInTurn(F&& body)
    {
        runInTurn([&body](Connection& connection) { body(connection); });
    }

    virtual void addObserver(std::shared_ptr<ChangeObserver> observer) = 0;

    // Told, on a thread of the store's, after another process sharing the store committed a write that changed
    // rows (this process's own writes reach the observers instead); an empty function stops it. A store only one
    // process uses never calls it.
    virtual void onOtherProcessWrites(std::function<void()> listener) { (void)listener; }

    // A number that grows with each committed write transaction that changed `table`. A reader that notes it
    // before its read transaction and finds it unchanged inside a later write knows that no row of the table
    // changed in between.
    virtual std::uint64_t tableVersion(const std::string& table) = 0;

protected:
    using Body = std::function<void(Connection&)>;
    virtual void runRead(const Body& body) = 0;
    // May run `body` more than once when the store asks a transaction to start again (a lost conflict); its
    // after-commit actions run once, for the run that committed.
    virtual void runWrite(const Body& body) = 0;
    virtual void runInTurn(const Body& body) = 0;

private:
    template <typename F>
    auto run(void (Database::*how)(const Body&), F&& body) -> decltype(body(std::declval<Connection&>()))
    {
        using Result = decltype(body(std::declval<Connection&>()));
        if constexpr (std::is_void_v<Result>) {
            (this->*how)([&body](Connection& connection) { body(connection); });
        } else {
            std::optional<Result> result;
            (this->*how)([&body, &result](Connection& connection) { result.emplace(body(connection)); });
            return std::move(*result);
        }
    }
};

} // namespace quillora::backend
