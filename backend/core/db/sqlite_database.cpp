#include "db/sqlite_database.h"

#include "db/sql_functions.h"
#include "db/statement_budget.h"

#include <algorithm>
#include <chrono>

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
    if (!sqlite3_stmt_busy(statementOf(handle)))
        statement_budget::start();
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
    {
        std::lock_guard queue(m_queueLock);
        m_queue.push_back(&job);
    }
    {
        // Whoever holds the lock runs the queue, this write with it; the lock's hand-over makes its outcome
        // visible here.
        std::lock_guard writer(m_writeLock);
        while (!job.done)
            runGroup();
    }
    if (job.error)
        std::rethrow_exception(job.error);
    for (const auto& action : job.afterCommit)
        action();
}

void SqliteDatabase::runGroup()
{
    // Enough to share one commit among many clients, few enough to keep the first one's wait short.
    constexpr std::size_t maxGroup = 64;
    std::vector<WriteJob*> group;
    {
        std::lock_guard queue(m_queueLock);
        while (!m_queue.empty() && group.size() < maxGroup) {
            group.push_back(m_queue.front());
            m_queue.pop_front();
        }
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
    std::optional<Lease> lease;
    try {
        lease.emplace(*this);
        lease->connection().exec("BEGIN IMMEDIATE");
    } catch (...) {
        failAll(std::current_exception());
        return;
    }
    SqliteConnection& connection = lease->connection();
    std::size_t ran = 0;
    for (; ran < group.size(); ++ran) {
        if (!runInGroup(connection, *group[ran]))
            break;
    }
    if (ran < group.size()) {
        // The failure took the whole transaction with it (the disk is full, say): what had run is lost too, and
        // the writes after it wait for the next group.
        const std::exception_ptr error = group[ran]->error;
        {
            std::lock_guard queue(m_queueLock);
            for (std::size_t i = group.size(); i > ran + 1; --i)
                m_queue.push_front(group[i - 1]);
        }
        group.resize(ran + 1);
        failAll(error);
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

bool SqliteDatabase::runInGroup(SqliteConnection& connection, WriteJob& job)
{
    connection.exec("SAVEPOINT queued_write");
    connection.m_tracking = true;
    connection.m_changes.clear();
    connection.m_afterCommit.clear();
    try {
        job.body(connection);
        connection.m_tracking = false;
        const std::vector<RowChange> changes = std::move(connection.m_changes);
        connection.m_changes.clear();
        if (!changes.empty()) {
            for (const auto& observer : m_observers)
                observer->rowsChanged(connection, changes);
        }
        job.changedTables.clear();
        for (const auto& change : changes) {
            if (std::find(job.changedTables.begin(), job.changedTables.end(), change.table) == job.changedTables.end())
                job.changedTables.push_back(change.table);
        }
        connection.exec("RELEASE queued_write");
        job.afterCommit = std::move(connection.m_afterCommit);
        connection.m_afterCommit.clear();
        return true;
    } catch (...) {
        job.error = std::current_exception();
        connection.m_tracking = false;
        connection.m_changes.clear();
        connection.m_afterCommit.clear();
        if (sqlite3_get_autocommit(connection.handle()))
            return false;
        sqlite3_exec(connection.handle(), "ROLLBACK TO queued_write", nullptr, nullptr, nullptr);
        sqlite3_exec(connection.handle(), "RELEASE queued_write", nullptr, nullptr, nullptr);
        job.done = true;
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
