#include "db/sqlite_database.h"

#include "db/sql_functions.h"
#include "db/statement_budget.h"
#include "db/write_caller.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace quillora::backend {

namespace {

sqlite3_stmt* statementOf(void* handle)
{
    return static_cast<sqlite3_stmt*>(handle);
}

} // namespace

SqlFault sqliteFault(int code)
{
    switch (code) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
        return SqlFault::unique;
    case SQLITE_CONSTRAINT_NOTNULL:
        return SqlFault::notNull;
    case SQLITE_CONSTRAINT_CHECK:
        return SqlFault::check;
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return SqlFault::foreignKey;
    default:
        break;
    }
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
        return SqlFault::otherConstraint;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return SqlFault::busy;
    case SQLITE_INTERRUPT:
        return SqlFault::interrupted;
    case SQLITE_FULL:
        return SqlFault::full;
    case SQLITE_READONLY:
        return SqlFault::readOnly;
    default:
        return SqlFault::other;
    }
}

void SqliteConnection::bindValue(void* handle, int index, const SqlValue& value)
{
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value))
        rc = sqlite3_bind_null(statementOf(handle), index);
    else if (const auto* integer = std::get_if<std::int64_t>(&value))
        rc = sqlite3_bind_int64(statementOf(handle), index, *integer);
    else if (const auto* real = std::get_if<double>(&value))
        rc = sqlite3_bind_double(statementOf(handle), index, *real);
    else {
        const auto& text = std::get<std::string>(value);
        rc = sqlite3_bind_text64(statementOf(handle), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK)
        fail(rc);
}

int SqliteConnection::parameterCount(void* handle) const
{
    return sqlite3_bind_parameter_count(statementOf(handle));
}

bool SqliteConnection::stepRow(void* handle)
{
    if (!sqlite3_stmt_busy(statementOf(handle))) {
        statement_budget::start();
        // A caller's write past its budget starts no further statement.
        if (statement_budget::spent())
            throw SqlError(SqlFault::interrupted, SQLITE_INTERRUPT, "interrupted");
    }
    const int rc = sqlite3_step(statementOf(handle));
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(rc);
}

int SqliteConnection::columnCount(void* handle) const
{
    return sqlite3_column_count(statementOf(handle));
}

bool SqliteConnection::columnIsNull(void* handle, int column) const
{
    return sqlite3_column_type(statementOf(handle), column) == SQLITE_NULL;
}

std::int64_t SqliteConnection::columnInteger(void* handle, int column) const
{
    return sqlite3_column_int64(statementOf(handle), column);
}

double SqliteConnection::columnReal(void* handle, int column) const
{
    return sqlite3_column_double(statementOf(handle), column);
}

std::string SqliteConnection::columnText(void* handle, int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statementOf(handle), column));
    return text ? std::string(text, std::size_t(sqlite3_column_bytes(statementOf(handle), column))) : std::string();
}

SqlValue SqliteConnection::columnValue(void* handle, int column) const
{
    switch (sqlite3_column_type(statementOf(handle), column)) {
    case SQLITE_NULL:
        return std::monostate {};
    case SQLITE_INTEGER:
        return columnInteger(handle, column);
    case SQLITE_FLOAT:
        return columnReal(handle, column);
    default:
        return columnText(handle, column);
    }
}

SqliteConnection::SqliteConnection(const std::filesystem::path& file)
{
    const int rc = sqlite3_open_v2(
        file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw SqlError(sqliteFault(rc), rc, "cannot open " + file.string() + ": " + message);
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 10000);
    exec("PRAGMA journal_mode = WAL");
    exec("PRAGMA synchronous = NORMAL");
    exec("PRAGMA foreign_keys = OFF");
    exec("PRAGMA case_sensitive_like = ON");
    registerSqlFunctions(m_db);
    statement_budget::install(m_db);
    sqlite3_update_hook(m_db, &SqliteConnection::onUpdate, this);
}

SqliteConnection::~SqliteConnection()
{
    for (auto& [sql, statement] : m_cache)
        sqlite3_finalize(statement);
    for (auto& [statement, sql] : m_borrowed)
        sqlite3_finalize(statement);
    sqlite3_close(m_db);
}

void* SqliteConnection::open(const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (const auto cached = m_cache.find(sql); cached != m_cache.end()) {
        statement = cached->second;
        m_cache.erase(cached);
    } else {
        const int rc
            = sqlite3_prepare_v3(m_db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
    }
    m_borrowed.emplace(statement, sql);
    return statement;
}

void SqliteConnection::giveBack(void* handle)
{
    sqlite3_stmt* statement = statementOf(handle);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    auto borrowed = m_borrowed.extract(statement);
    constexpr std::size_t cacheSize = 256;
    if (borrowed.empty() || m_cache.size() >= cacheSize || m_cache.count(borrowed.mapped())) {
        sqlite3_finalize(statement);
        return;
    }
    m_cache.emplace(std::move(borrowed.mapped()), statement);
}

void SqliteConnection::exec(const std::string& sql)
{
    char* message = nullptr;
    statement_budget::lift();
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        const int code = sqlite3_extended_errcode(m_db);
        throw SqlError(sqliteFault(code), code, text);
    }
}

std::int64_t SqliteConnection::changes() const
{
    return sqlite3_changes64(m_db);
}

void SqliteConnection::fail(int code) const
{
    const int extended = sqlite3_extended_errcode(m_db) ? sqlite3_extended_errcode(m_db) : code;
    throw SqlError(sqliteFault(extended), extended, sqlite3_errmsg(m_db));
}

void SqliteConnection::onUpdate(void* self, int op, const char*, const char* table, sqlite3_int64 rowid)
{
    auto* connection = static_cast<SqliteConnection*>(self);
    if (!connection->m_tracking)
        return;
    statement_budget::rowChanged();
    const ChangeKind kind = op == SQLITE_INSERT ? ChangeKind::insert
        : op == SQLITE_DELETE                   ? ChangeKind::remove
                                                : ChangeKind::update;
    connection->m_changes.push_back({kind, table, rowid});
}

SqliteDatabase::SqliteDatabase(std::filesystem::path file)
    : m_file(std::move(file))
{
    // SQLite's memory statistics take one process-wide lock on every allocation, which many request threads
    // then queue on. It can only be switched off before SQLite starts; when it already runs, nothing changes.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
    release(acquire()); // opens the file and switches it to WAL once, before any concurrent use
    m_checkpointer = std::thread([this] { checkpoints(); });
}

SqliteDatabase::~SqliteDatabase()
{
    {
        std::lock_guard lock(m_checkpointLock);
        m_stopping = true;
    }
    m_checkpointWanted.notify_one();
    m_checkpointer.join();
}

int SqliteDatabase::onWalCommit(void* self, sqlite3*, const char*, int frames)
{
    constexpr int framesPerCheckpoint = 1000;
    if (frames >= framesPerCheckpoint) {
        auto* database = static_cast<SqliteDatabase*>(self);
        {
            std::lock_guard lock(database->m_checkpointLock);
            database->m_checkpointDue = true;
        }
        database->m_checkpointWanted.notify_one();
    }
    return SQLITE_OK;
}

void SqliteDatabase::checkpoints()
{
    SqliteConnection connection(m_file);
    std::unique_lock lock(m_checkpointLock);
    while (!m_stopping) {
        m_checkpointWanted.wait_for(lock, std::chrono::seconds(5), [this] { return m_checkpointDue || m_stopping; });
        m_checkpointDue = false;
        lock.unlock();
        // Passive: copies what no reader still needs, never waits for readers or the writer.
        sqlite3_wal_checkpoint_v2(connection.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
    }
}

void SqliteDatabase::addObserver(std::shared_ptr<ChangeObserver> observer)
{
    std::lock_guard writer(m_writeLock);
    m_observers.push_back(std::move(observer));
}

std::uint64_t SqliteDatabase::tableVersion(const std::string& table)
{
    std::lock_guard versions(m_versionLock);
    const auto found = m_tableVersions.find(table);
    return found == m_tableVersions.end() ? 0 : found->second;
}

std::size_t SqliteDatabase::queuedWrites()
{
    std::lock_guard queue(m_queueLock);
    return m_queue.size();
}

void SqliteDatabase::runRead(const Body& body)
{
    // A read transaction: nothing it does is tracked, and it ends by COMMIT (or ROLLBACK when `body` throws).
    Lease lease(*this);
    SqliteConnection& connection = lease.connection();
    connection.exec("BEGIN");
    try {
        body(connection);
        connection.exec("COMMIT");
    } catch (...) {
        sqlite3_exec(connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SqliteDatabase::runWrite(const Body& body)
{
    // Queued, then run by whoever holds the write lock, in a group that commits together.
    WriteJob job(body);
    job.caller = write_caller::current();
    std::unique_lock queue(m_queueLock);
    m_queue.push_back(&job);
    // One thread at a time runs the queue, this write with it. The others wait until theirs is done, and leave at
    // once then whatever the running thread goes on with, or until the turn to run the queue is theirs.
    while (!job.done) {
        if (m_groupRunning) {
            m_groupEnded.wait(queue);
            continue;
        }
        m_groupRunning = true;
        queue.unlock();
        {
            std::lock_guard writer(m_writeLock);
            runGroup();
        }
        queue.lock();
        m_groupRunning = false;
        m_groupEnded.notify_all();
    }
    queue.unlock();
    if (job.error)
        std::rethrow_exception(job.error);
    for (const auto& action : job.afterCommit)
        action();
}

std::vector<SqliteDatabase::WriteJob*> SqliteDatabase::takeGroup()
{
    // Enough to share one commit among many clients, few enough to keep the first one's wait short.
    constexpr std::size_t maxGroup = 64;
    const auto isLong = [this](const WriteJob* job) { return m_longWriters.contains(job->caller); };
    std::vector<WriteJob*> group;
    const auto firstLong = std::find_if(m_queue.begin(), m_queue.end(), isLong);
    const bool anyShort
        = std::any_of(m_queue.begin(), m_queue.end(), [&](const WriteJob* job) { return !isLong(job); });
    if (firstLong != m_queue.end() && (!anyShort || m_shortRanLast)) {
        group.push_back(*firstLong);
        m_queue.erase(firstLong);
        m_shortRanLast = false;
        return group;
    }
    for (auto it = m_queue.begin(); it != m_queue.end() && group.size() < maxGroup;) {
        if (isLong(*it)) {
            ++it;
            continue;
        }
        group.push_back(*it);
        it = m_queue.erase(it);
    }
    m_shortRanLast = !group.empty();
    return group;
}

void SqliteDatabase::noteLength(const WriteJob& job, std::chrono::steady_clock::duration length, std::size_t rows)
{
    // A write of so many rows, this long, would keep a group's other writes waiting for it; a small write slow on
    // a busy machine does not make its caller a long writer.
    constexpr auto longWrite = std::chrono::milliseconds(20);
    constexpr std::size_t manyRows = 100;
    // Callers come and go: past so many, the record starts again rather than growing without end.
    constexpr std::size_t remembered = 4096;
    if (job.caller.empty())
        return;
    std::lock_guard queue(m_queueLock);
    if (length < longWrite || rows < manyRows) {
        m_longWriters.erase(job.caller);
        return;
    }
    if (m_longWriters.size() >= remembered)
        m_longWriters.clear();
    m_longWriters.insert(job.caller);
}

void SqliteDatabase::runGroup()
{
    // A group takes no further write once it has held the writer this long: the writes left wait for the next
    // group, first in line.
    constexpr auto groupSlice = std::chrono::milliseconds(20);
    std::vector<WriteJob*> group;
    {
        std::lock_guard queue(m_queueLock);
        group = takeGroup();
    }
    if (group.empty())
        return;
    const auto failAll = [&group](std::exception_ptr error) {
        for (WriteJob* job : group) {
            if (!job->error)
                job->error = error;
            job->afterCommit.clear();
            job->done = true;
        }
    };
    const auto putBack = [this, &group](std::size_t from) {
        std::lock_guard queue(m_queueLock);
        for (std::size_t i = group.size(); i > from; --i)
            m_queue.push_front(group[i - 1]);
        group.resize(from);
    };
    std::optional<Lease> lease;
    try {
        lease.emplace(*this);
        lease->connection().exec("BEGIN IMMEDIATE");
    } catch (...) {
        failAll(std::current_exception());
        return;
    }
    const auto begun = std::chrono::steady_clock::now();
    SqliteConnection& connection = lease->connection();
    std::size_t ran = 0;
    for (; ran < group.size(); ++ran) {
        if (!runInGroup(connection, *group[ran]))
            break;
        if (ran + 1 < group.size() && std::chrono::steady_clock::now() - begun >= groupSlice)
            putBack(ran + 1); // the loop ends with this write
    }
    if (ran < group.size()) {
        // The failure took the whole transaction with it (a statement stopped past its time, or the disk is full):
        // that write is refused, and the others of the group, lost with it or not run yet, wait for the next
        // group, first in line.
        WriteJob* failed = group[ran];
        failed->afterCommit.clear();
        failed->done = true;
        group.erase(group.begin() + std::ptrdiff_t(ran));
        putBack(0);
        return;
    }
    try {
        connection.exec("COMMIT");
    } catch (...) {
        sqlite3_exec(connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        failAll(std::current_exception());
        return;
    }
    ++m_commits;
    {
        std::lock_guard versions(m_versionLock);
        for (WriteJob* job : group) {
            for (const auto& table : job->changedTables)
                ++m_tableVersions[table];
        }
    }
    for (WriteJob* job : group)
        job->done = true;
}

std::exception_ptr SqliteDatabase::overBudget(
    std::size_t rowsChanged, std::optional<std::chrono::steady_clock::duration> bodyTime)
{
    if (!statement_budget::writeSpent())
        return nullptr;
    using Micros = std::chrono::duration<double, std::micro>;
    const double budget = Micros(statement_budget::writeLimit()).count();
    const double rows = double(std::max<std::size_t>(rowsChanged, 1));
    // Each changed row cost more than the budget shared among the rows changed in it; stopped before the
    // observers' work (the op log), which costs about twice the change itself, three times that.
    const double atLeast = budget / rows * (bodyTime ? 1.0 : 3.0);
    double perRow = m_microsPerRow.load();
    while (perRow < atLeast && !m_microsPerRow.compare_exchange_weak(perRow, atLeast)) { }
    perRow = std::max(perRow, atLeast);
    // With half of the budget kept for a busier moment.
    const auto fit = std::int64_t(0.5 * budget / perRow);
    return std::make_exception_ptr(WriteOverBudget(statement_budget::writeLimit(), std::int64_t(rowsChanged), fit));
}

void SqliteDatabase::noteRowCost(std::size_t rowsChanged, std::chrono::steady_clock::duration length)
{
    // Only writes of many rows say what one row costs.
    if (rowsChanged >= 100)
        m_microsPerRow = std::chrono::duration<double, std::micro>(length).count() / double(rowsChanged);
}

bool SqliteDatabase::runInGroup(SqliteConnection& connection, WriteJob& job)
{
    connection.exec("SAVEPOINT queued_write");
    connection.m_tracking = true;
    connection.m_changes.clear();
    connection.m_afterCommit.clear();
    // The server's own writes have no budget.
    const bool budgeted = !job.caller.empty();
    const auto started = std::chrono::steady_clock::now();
    if (budgeted)
        statement_budget::beginWrite();
    std::size_t rowsChanged = 0;
    std::optional<std::chrono::steady_clock::duration> bodyTime;
    try {
        job.body(connection);
        connection.m_tracking = false;
        const std::vector<RowChange> changes = std::move(connection.m_changes);
        connection.m_changes.clear();
        rowsChanged = changes.size();
        bodyTime = std::chrono::steady_clock::now() - started;
        if (!changes.empty()) {
            for (const auto& observer : m_observers)
                observer->rowsChanged(connection, changes);
        }
        statement_budget::endWrite();
        job.changedTables.clear();
        for (const auto& change : changes) {
            if (std::find(job.changedTables.begin(), job.changedTables.end(), change.table) == job.changedTables.end())
                job.changedTables.push_back(change.table);
        }
        connection.exec("RELEASE queued_write");
        job.afterCommit = std::move(connection.m_afterCommit);
        connection.m_afterCommit.clear();
        const auto length = std::chrono::steady_clock::now() - started;
        noteLength(job, length, rowsChanged);
        if (budgeted)
            noteRowCost(rowsChanged, length);
        return true;
    } catch (...) {
        rowsChanged = std::max(rowsChanged, connection.m_changes.size());
        const std::exception_ptr refusal = budgeted ? overBudget(rowsChanged, bodyTime) : nullptr;
        statement_budget::endWrite();
        job.error = refusal ? refusal : std::current_exception();
        connection.m_tracking = false;
        connection.m_changes.clear();
        connection.m_afterCommit.clear();
        noteLength(job, std::chrono::steady_clock::now() - started, rowsChanged);
        if (sqlite3_get_autocommit(connection.handle()))
            return false;
        sqlite3_exec(connection.handle(), "ROLLBACK TO queued_write", nullptr, nullptr, nullptr);
        sqlite3_exec(connection.handle(), "RELEASE queued_write", nullptr, nullptr, nullptr);
        // Done with the rest of its group, not before: once done, its thread may leave and take the job with it,
        // while the group still reads every job of it after the commit.
        return true;
    }
}

std::unique_ptr<SqliteConnection> SqliteDatabase::acquire()
{
    {
        std::lock_guard lock(m_poolLock);
        if (!m_idle.empty()) {
            auto connection = std::move(m_idle.back());
            m_idle.pop_back();
            return connection;
        }
    }
    auto connection = std::make_unique<SqliteConnection>(m_file);
    connection->exec("PRAGMA wal_autocheckpoint = 0");
    sqlite3_wal_hook(connection->handle(), &SqliteDatabase::onWalCommit, this);
    return connection;
}

void SqliteDatabase::release(std::unique_ptr<SqliteConnection> connection)
{
    if (!connection)
        return;
    std::lock_guard lock(m_poolLock);
    m_idle.push_back(std::move(connection));
}

} // namespace quillora::backend
