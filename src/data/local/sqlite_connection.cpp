/*
 * Runs SQL on one SQLite handle and keeps track of which tables its committed transactions
 * changed. While a statement is compiled, the authorizer notes the tables it reads and writes;
 * step() makes that note current, and if rows changed its written tables join m_pending. The
 * commit hook moves them to m_committed, where takeCommittedChanges() collects them, and a
 * rollback discards them. The handle is opened without SQLite's mutex and nothing here locks, so a
 * connection must be used by one thread at a time.
 */
#include "data/local/sqlite_connection.h"

#include "data/local/database_error.h"
#include "data/local/upload_queue_sql.h"

#include <QDate>
#include <QDateTime>
#include <QUuid>

#include <sqlite3.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace quillora::local::detail {
namespace {

constexpr qsizetype statementCacheSize = 128;

// SQLite ignores case in table names; lowering them gives one table a single entry in the sets.
QString lowerName(const char* name)
{
    return QString::fromUtf8(name).toLower();
}

void uuidFunction(sqlite3_context* context, int, sqlite3_value**)
{
    const QByteArray text = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which are gone once this function returns.
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// Goes by the type of the stored value, not the declared column type, so one column can give
// different types in different rows.
QVariant readColumn(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)), sqlite3_column_bytes(stmt, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(
            static_cast<const char*>(sqlite3_column_blob(stmt, column)), sqlite3_column_bytes(stmt, column)));
    default:
        return {};
    }
}

int bindText(sqlite3_stmt* stmt, int index, const QString& text)
{
    // A null string is stored as NULL and an empty one as ''. The test is needed here because in
    // Qt 6 QVariant::isNull() does not look inside a QString.
    if (text.isNull())
        return sqlite3_bind_null(stmt, index);
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text64(
        stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Binds one value; returns SQLITE_MISMATCH for a type that has no SQL form.
int bindValue(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(stmt, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // SQLite integers are signed 64-bit, so a value above 9223372036854775807 is stored as a
        // negative number.
        return sqlite3_bind_int64(stmt, index, sqlite3_int64(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QString:
        return bindText(stmt, index, value.toString());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDate:
        return bindText(stmt, index, value.toDate().toString(Qt::ISODate));
    case QMetaType::QDateTime:
        // With one zone and a fixed width, text order is time order: 10:00 at +02:00 is stored as
        // 08:00:00.000Z.
        return bindText(stmt, index, value.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    case QMetaType::QUuid:
        return bindText(stmt, index, value.toUuid().toString(QUuid::WithoutBraces));
    default:
        if (value.canConvert<QString>())
            return bindText(stmt, index, value.toString());
        return SQLITE_MISMATCH;
    }
}

// What the write-ahead log is cut back to after a checkpoint.
constexpr qint64 journalLimitBytes = 4 * 1024 * 1024;

// Counts spaces and semicolons as blank, but not comments; compile() lets SQLite judge those.
bool onlyBlanks(const char* text)
{
    for (; *text; ++text) {
        if (!QChar::isSpace(uchar(*text)) && *text != ';')
            return false;
    }
    return true;
}

} // namespace

Connection::Connection(const QString& path, ConnectionOptions options)
    : m_options(options)
{
    // NOMUTEX leaves it to the caller to keep two threads from using the handle at once.
    const int rc = sqlite3_open_v2(
        path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // SQLite usually hands back a handle even when opening fails, so the message is read from
        // it first and it is then closed. Closing null does nothing.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw DatabaseError(rc, message);
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, m_options.busyTimeoutMs);
    sqlite3_set_authorizer(m_db, &Connection::authorize, this);
    sqlite3_commit_hook(m_db, &Connection::onCommit, this);
    sqlite3_rollback_hook(m_db, &Connection::onRollback, this);
    registerFunctions();
    if (!m_options.triggers)
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    try {
        // A replacing insert must not look like a delete to the upload-queue triggers.
        // Statement journals and temporary tables in memory; the write-ahead log cut back after a checkpoint
        // that empties it.
        exec(u"PRAGMA recursive_triggers = OFF; PRAGMA synchronous = NORMAL; PRAGMA temp_store = MEMORY; PRAGMA "
             "cache_size = -%1; PRAGMA journal_size_limit = %2;"_s.arg(m_options.cacheKiB)
                 .arg(journalLimitBytes));
        if (m_options.queryOnly)
            exec(u"PRAGMA query_only = ON"_s);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the handle has to be closed
        // here.
        sqlite3_close_v2(m_db);
        throw;
    }
}

Connection::~Connection()
{
    // Cached statements are finalised before the close. One still held elsewhere, from
    // prepareStatement(), keeps the underlying handle alive until it is finalised too, as
    // sqlite3_close_v2 allows.
    m_cache.clear();
    sqlite3_close_v2(m_db);
}

void Connection::registerFunctions()
{
    // SQLITE_INNOCUOUS permits calls from triggers even where the schema is not trusted. The
    // functions are not marked deterministic, because their results differ between calls or
    // transactions.
    constexpr int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(m_db, "uuid", 0, flags, nullptr, &uuidFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        m_db, "ps_crud_enabled", 0, flags, this,
        [](sqlite3_context* context, int, sqlite3_value**) {
            auto* self = static_cast<Connection*>(sqlite3_user_data(context));
            sqlite3_result_int(context, self->m_options.queueWrites ? 1 : 0);
        },
        nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        m_db, "ps_tx_id", 0, flags, this,
        [](sqlite3_context* context, int, sqlite3_value**) {
            auto* self = static_cast<Connection*>(sqlite3_user_data(context));
            sqlite3_result_int64(context, self->transactionId());
        },
        nullptr, nullptr, nullptr);
}

// Takes a number at the first request in a transaction and repeats it until the commit or rollback
// hook clears it. With m_nextTxId at 5, calls return 5 and the next transaction gets 6; a
// rolled-back one leaves a gap.
qint64 Connection::transactionId()
{
    if (!m_txId)
        m_txId = m_nextTxId++;
    return *m_txId;
}

// Reads the code and message from the handle, so call it before another SQLite call replaces them.
void Connection::fail(int rc, const QString& sql) const
{
    Q_UNUSED(rc);
    throw DatabaseError(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)), sql);
}

// Accepts several statements and bypasses the cache and step(). Rows it changes are therefore not
// reported by takeCommittedChanges(), but a COMMIT sent through it still fires the hook and
// publishes what earlier run() calls left pending.
void Connection::exec(const QString& sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        throw DatabaseError(sqlite3_extended_errcode(m_db), message, sql);
    }
}

bool Connection::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

PreparedStatement::PreparedStatement(PreparedStatement&& other) noexcept
    : m_sql(std::move(other.m_sql))
    , m_stmt(std::exchange(other.m_stmt, nullptr))
    , m_tables(std::move(other.m_tables))
{
}

PreparedStatement& PreparedStatement::operator=(PreparedStatement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_sql = std::move(other.m_sql);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_tables = std::move(other.m_tables);
    }
    return *this;
}

PreparedStatement::~PreparedStatement()
{
    sqlite3_finalize(m_stmt);
}

PreparedStatement Connection::compile(const QString& sql)
{
    PreparedStatement statement;
    statement.m_sql = sql;
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    // SQLite calls authorize() during the prepare call below, which fills this set. It is cleared
    // right after, before anything can throw, so that no pointer to the local statement remains.
    m_capture = &statement.m_tables;
    const int rc = sqlite3_prepare_v3(
        m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &statement.m_stmt, &tail);
    m_capture = nullptr;
    if (rc != SQLITE_OK)
        fail(rc, sql);
    if (!statement.m_stmt)
        throw DatabaseError(SQLITE_MISUSE, u"empty statement"_s, sql);
    // The rest is compiled to see whether it holds a statement: "SELECT 1; SELECT 2" is refused,
    // while a trailing comment compiles to nothing and passes.
    if (tail && !onlyBlanks(tail)) {
        sqlite3_stmt* next = nullptr;
        sqlite3_prepare_v2(m_db, tail, -1, &next, nullptr);
        if (next) {
            sqlite3_finalize(next);
            throw DatabaseError(SQLITE_MISUSE, u"one statement per call"_s, sql);
        }
    }
    statement.m_tables.readOnly = sqlite3_stmt_readonly(statement.m_stmt) != 0;
    return statement;
}

// Keeps statements in a list with the latest used in front, and a hash from SQL text to list
// position. Splicing moves an entry without invalidating its iterator. The returned reference
// holds until the entry is pushed out or the cache is cleared.
PreparedStatement& Connection::prepare(const QString& sql)
{
    if (const auto found = m_cacheIndex.constFind(sql); found != m_cacheIndex.constEnd()) {
        m_cache.splice(m_cache.begin(), m_cache, *found);
        return m_cache.front();
    }
    PreparedStatement statement = compile(sql);
    if (qsizetype(m_cache.size()) >= statementCacheSize) {
        // The index entry goes first, because its key is read from the statement that pop_back()
        // destroys.
        m_cacheIndex.remove(m_cache.back().m_sql);
        m_cache.pop_back();
    }
    m_cache.push_front(std::move(statement));
    m_cacheIndex.insert(sql, m_cache.begin());
    return m_cache.front();
}

// The statement belongs to the caller and stays out of the cache, so clearStatementCache() does
// not affect it.
PreparedStatement Connection::prepareStatement(const QString& sql)
{
    return compile(sql);
}

bool Connection::isReadOnly(const QString& sql)
{
    return prepare(sql).m_tables.readOnly;
}

void Connection::bind(const PreparedStatement& statement, const Params& params)
{
    // SQLite reports the highest parameter number, so "?1" used twice still takes one value.
    const int expected = sqlite3_bind_parameter_count(statement.m_stmt);
    if (expected != params.size()) {
        throw DatabaseError(SQLITE_RANGE,
            QStringLiteral("the statement takes %1 parameters, %2 given").arg(expected).arg(params.size()),
            statement.m_sql);
    }
    for (int i = 0; i < expected; ++i) {
        const int rc = bindValue(statement.m_stmt, i + 1, params.at(i));
        if (rc == SQLITE_MISMATCH) {
            throw DatabaseError(SQLITE_MISMATCH,
                QStringLiteral("parameter %1 has a type without SQL form: %2")
                    .arg(i + 1)
                    .arg(QString::fromLatin1(params.at(i).typeName())),
                statement.m_sql);
        }
        if (rc != SQLITE_OK)
            fail(rc, statement.m_sql);
    }
}

namespace {
// Resets on every way out, exceptions included, so a statement that is used again holds no lock
// and no old values.
struct ResetOnExit {
    sqlite3_stmt* stmt;
    ~ResetOnExit()
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};
} // namespace

ResultSet Connection::run(const QString& sql, const Params& params, StatementTables* tables)
{
    PreparedStatement& statement = prepare(sql);
    ResetOnExit reset {statement.m_stmt};
    bind(statement, params);
    ResultSet rows = step(statement);
    if (tables)
        *tables = statement.m_tables; // as of this run: the statement may have been prepared again
    return rows;
}

// SQLITE_STATIC binds the caller's bytes without a copy. That works because the statement is run
// and its bindings cleared before this returns. A null view binds NULL.
void Connection::runText(PreparedStatement& statement, std::initializer_list<QByteArrayView> params)
{
    ResetOnExit reset {statement.m_stmt};
    int index = 0;
    for (const auto& param : params) {
        ++index;
        const int rc = param.isNull() ? sqlite3_bind_null(statement.m_stmt, index)
                                      : sqlite3_bind_text64(statement.m_stmt, index, param.data(),
                                          sqlite3_uint64(param.size()), SQLITE_STATIC, SQLITE_UTF8);
        if (rc != SQLITE_OK)
            fail(rc, statement.m_sql);
    }
    step(statement);
}

void Connection::runPrepared(PreparedStatement& statement, const Params& params)
{
    ResetOnExit reset {statement.m_stmt};
    bind(statement, params);
    step(statement);
}

// For a caller that bound the parameters itself and passes on the result code; the bindings are
// cleared even if that code is an error.
void Connection::finishBound(PreparedStatement& statement, int bound)
{
    ResetOnExit reset {statement.m_stmt};
    if (bound != SQLITE_OK)
        fail(bound, statement.m_sql);
    step(statement);
}

ResultSet Connection::step(PreparedStatement& statement)
{
    sqlite3_stmt* stmt = statement.m_stmt;
    // Clears the pointer even when reading throws, so later authorizer calls cannot write into a
    // statement that may be gone.
    struct Stepping {
        Connection* connection;
        ~Stepping() { connection->m_currentWrites = nullptr; }
    } stepping {this};
    m_currentWrites = &statement.m_tables;
    m_recaptured = false;
    m_changesBefore = sqlite3_total_changes64(m_db);
    ResultSet rows;
    std::shared_ptr<const QStringList> header;
    const int columnCount = sqlite3_column_count(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // The names are read once, at the first row, and shared by all rows; an empty result
        // builds none.
        if (!header) {
            QStringList names;
            names.reserve(columnCount);
            for (int i = 0; i < columnCount; ++i)
                names.append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
            header = std::make_shared<const QStringList>(std::move(names));
        }
        QVariantList values;
        values.reserve(columnCount);
        for (int i = 0; i < columnCount; ++i)
            values.append(readColumn(stmt, i));
        rows.append(Row(header, std::move(values)));
    }
    absorbCurrentStatement();
    if (sqlite3_get_autocommit(m_db)) {
        // A statement outside a transaction has committed (or rolled back) by now. SQLite counts its own changes
        // only after its commit hook ran, so what was absorbed just now belongs to that commit, not to the next.
        if (rc == SQLITE_DONE)
            m_committed.unite(m_pending);
        m_pending.clear();
    }
    // Preparing again wiped the whole record, this flag included, so it is read anew.
    if (m_recaptured)
        statement.m_tables.readOnly = sqlite3_stmt_readonly(stmt) != 0;
    // Thrown only after the bookkeeping above, so a failed statement outside a transaction leaves
    // nothing pending.
    if (rc != SQLITE_DONE)
        fail(rc, statement.m_sql);
    return rows;
}

void Connection::absorbCurrentStatement()
{
    if (!m_currentWrites)
        return;
    const qint64 total = sqlite3_total_changes64(m_db);
    // The counter tells whether rows changed: an UPDATE that matches none leaves it at, say, 10
    // and reports nothing. If it moves, all tables the statement may write are added, not just
    // those that were changed.
    if (total != m_changesBefore) {
        m_pending.unite(m_currentWrites->written);
        if (m_options.queueWrites)
            m_pending.unite(m_currentWrites->writtenByQueue);
        m_changesBefore = total;
    }
}

QSet<QString> Connection::takeCommittedChanges()
{
    // Hands the set over and leaves an empty one, so each change is reported once.
    return std::exchange(m_committed, {});
}

void Connection::clearStatementCache()
{
    m_cache.clear();
    m_cacheIndex.clear();
}

// Listens only: it returns SQLITE_OK for every action and denies nothing.
int Connection::authorize(void* self, int action, const char* a, const char*, const char*, const char* trigger)
{
    auto* connection = static_cast<Connection*>(self);
    StatementTables* capture = connection->m_capture;
    if (!capture && connection->m_currentWrites) {
        // Called while a statement runs: SQLite prepares it again because another connection changed the
        // schema, and the new schema (a trigger added or dropped) decides what it reads and writes.
        if (!std::exchange(connection->m_recaptured, true))
            *connection->m_currentWrites = {};
        capture = connection->m_currentWrites;
    }
    if (!capture || !a)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_READ:
        capture->read.insert(lowerName(a));
        break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        // The last argument names the innermost trigger behind the access. Writes by queue
        // triggers are kept apart because they count only if this connection queues its writes.
        if (trigger && QByteArrayView(trigger).startsWith(uploadQueueTriggerPrefix.toLatin1()))
            capture->writtenByQueue.insert(lowerName(a));
        else
            capture->written.insert(lowerName(a));
        break;
    default:
        break;
    }
    return SQLITE_OK;
}

int Connection::onCommit(void* self)
{
    auto* connection = static_cast<Connection*>(self);
    // Outside a transaction the hook runs inside sqlite3_step, before step() has absorbed the
    // statement, so that is tried here as well.
    connection->absorbCurrentStatement();
    connection->m_committed.unite(connection->m_pending);
    connection->m_pending.clear();
    connection->m_txId.reset();
    // Zero lets the commit go on; any other value would turn it into a rollback.
    return 0;
}

void Connection::onRollback(void* self)
{
    auto* connection = static_cast<Connection*>(self);
    connection->m_pending.clear();
    // The running statement stays current: SQLite also rolls back the transaction of a statement it stops at
    // once to prepare it again after a schema change, then runs it anew. Only the changes made from here on
    // count for it.
    connection->m_changesBefore = sqlite3_total_changes64(connection->m_db);
    connection->m_txId.reset();
}

} // namespace quillora::local::detail
