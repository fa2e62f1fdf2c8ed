#include "db/pg_database.h"

#include "db/pg_dialect.h"
#include "db/statement_budget.h"
#include "db/write_caller.h"

#include <libpq-fe.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <thread>
#include <unistd.h>

namespace quillora::backend {

namespace {

// The column types read as numbers; every other one is read as text.
constexpr Oid boolType = 16;
constexpr Oid int8Type = 20;
constexpr Oid int2Type = 21;
constexpr Oid int4Type = 23;
constexpr Oid textType = 25;
constexpr Oid float4Type = 700;
constexpr Oid float8Type = 701;
constexpr Oid numericType = 1700;

// How often a write that lost a conflict starts again before its failure is answered. Conflicts are found per index
// page, so many writers at once lose often although they change different rows: each try waits longer, at random,
// up to about 100 ms.
constexpr int writeAttempts = 40;

// Reports each changed row to the session that changed it while its write is being tracked.
const char* const changeFunction = R"(
CREATE OR REPLACE FUNCTION quillora_row_changed() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  IF current_setting('quillora.tracking', true) = 'on' THEN
    IF TG_OP = 'DELETE' THEN
      INSERT INTO pg_temp.quillora_changes (kind, tbl, rid) VALUES ('d', TG_TABLE_NAME, OLD.rowid);
    ELSE
      INSERT INTO pg_temp.quillora_changes (kind, tbl, rid)
        VALUES (CASE TG_OP WHEN 'INSERT' THEN 'i' ELSE 'u' END, TG_TABLE_NAME, NEW.rowid);
    END IF;
  END IF;
  RETURN NULL;
END
$body$)";

// SQLite's functions that the server's statements use, as PostgreSQL functions of the same name and meaning, so
// that each statement is written once. They live in a schema of their own, searched before PostgreSQL's own
// functions where both have one of the name (random()).
const char* const sqliteFunctions[] = {
    "CREATE SCHEMA IF NOT EXISTS quillora_sqlite",
    "CREATE OR REPLACE FUNCTION quillora_sqlite.random() RETURNS bigint LANGUAGE sql VOLATILE AS "
    "$f$ SELECT floor((pg_catalog.random() - 0.5) * 9.2e18)::bigint $f$",
    // SQLite's integers are PostgreSQL's bigint, which its own substr() does not take.
    "CREATE OR REPLACE FUNCTION quillora_sqlite.substr(t text, start bigint, length bigint) RETURNS text "
    "LANGUAGE sql IMMUTABLE AS $f$ SELECT pg_catalog.substr(t, start::int, length::int) $f$",
    "CREATE OR REPLACE FUNCTION quillora_sqlite.substr(t text, start bigint) RETURNS text "
    "LANGUAGE sql IMMUTABLE AS $f$ SELECT pg_catalog.substr(t, start::int) $f$",
    "CREATE OR REPLACE FUNCTION quillora_sqlite.instr(t text, part text) RETURNS bigint LANGUAGE sql IMMUTABLE AS "
    "$f$ SELECT strpos(t, part)::bigint $f$",
    // The catalog as SQLite shows it; a table's row number is its rowid, not one of its columns.
    "CREATE OR REPLACE VIEW quillora_sqlite.sqlite_master AS SELECT 'table'::text AS type, tablename::text AS name, "
    "tablename::text AS tbl_name FROM pg_catalog.pg_tables WHERE schemaname = 'public' UNION ALL SELECT 'index', "
    "indexname::text, tablename::text FROM pg_catalog.pg_indexes WHERE schemaname = 'public'",
    "CREATE OR REPLACE FUNCTION quillora_sqlite.pragma_table_info(t text) RETURNS TABLE (cid bigint, name text) "
    "LANGUAGE sql STABLE AS $f$ SELECT ordinal_position::bigint - 2, column_name::text FROM "
    "information_schema.columns WHERE table_schema = 'public' AND table_name = t AND column_name <> 'rowid' "
    "ORDER BY ordinal_position $f$",
    "CREATE OR REPLACE FUNCTION quillora_sqlite.randomblob(n integer) RETURNS bytea LANGUAGE sql VOLATILE AS "
    "$f$ SELECT decode(string_agg(lpad(to_hex(floor(pg_catalog.random() * 256)::int), 2, '0'), ''), 'hex') "
    "FROM generate_series(1, greatest(n, 1)) $f$",
    "CREATE OR REPLACE FUNCTION quillora_sqlite.hex(b bytea) RETURNS text LANGUAGE sql IMMUTABLE AS $f$ SELECT "
    "upper(encode(b, 'hex')) "
    "$f$",
    // JSON as SQLite's json1 reads and writes it, for the one-level paths ('$.key') the server uses. json_valid
    // answers a truth value, so that a CASE or WHERE reads it as SQLite's 0 or 1 is read.
    "CREATE OR REPLACE FUNCTION quillora_sqlite.json_valid(t text) RETURNS boolean LANGUAGE plpgsql IMMUTABLE AS "
    "$f$ BEGIN IF t IS NULL THEN RETURN NULL; END IF; PERFORM t::json; RETURN TRUE; "
    "EXCEPTION WHEN others THEN RETURN FALSE; END $f$",
    "CREATE OR REPLACE FUNCTION quillora_sqlite.json_quote(v text) RETURNS text LANGUAGE sql IMMUTABLE AS "
    "$f$ SELECT coalesce(to_json(v)::text, 'null') $f$",
    "CREATE OR REPLACE FUNCTION quillora_sqlite.json_quote(v bigint) RETURNS text LANGUAGE sql IMMUTABLE AS "
    "$f$ SELECT coalesce(v::text, 'null') $f$",
    // A whole real keeps its ".0", as SQLite writes it.
    "CREATE OR REPLACE FUNCTION quillora_sqlite.json_quote(v double precision) RETURNS text LANGUAGE sql IMMUTABLE "
    "AS $f$ SELECT CASE WHEN v IS NULL THEN 'null' WHEN v = trunc(v) AND abs(v) < 1e15 THEN trunc(v)::bigint::text "
    "|| '.0' ELSE to_json(v)::text END $f$",
    "CREATE OR REPLACE FUNCTION quillora_sqlite.json(t text) RETURNS json LANGUAGE sql IMMUTABLE AS "
    "$f$ SELECT t::json $f$",
    // The elements of a JSON array, each as text with its index as key (nothing for another value).
    "CREATE OR REPLACE FUNCTION quillora_sqlite.json_each(t text) RETURNS TABLE (key bigint, value text) "
    "LANGUAGE sql IMMUTABLE AS $f$ SELECT (o - 1)::bigint, e FROM json_array_elements_text(CASE WHEN "
    "json_typeof(t::json) = 'array' THEN t::json ELSE '[]'::json END) WITH ORDINALITY AS x(e, o) $f$",
    "CREATE OR REPLACE FUNCTION quillora_sqlite.json_extract(t text, path text) RETURNS text LANGUAGE sql IMMUTABLE "
    "AS $f$ SELECT t::json #>> string_to_array(substr(path, 3), '.') $f$",
    "CREATE OR REPLACE FUNCTION quillora_sqlite.json_type(t text, path text) RETURNS text LANGUAGE sql IMMUTABLE "
    "AS $f$ SELECT json_typeof(t::json #> string_to_array(substr(path, 3), '.')) $f$",
    "CREATE OR REPLACE FUNCTION quillora_sqlite.json_set(t text, path text, v text) RETURNS text LANGUAGE sql "
    "IMMUTABLE AS $f$ SELECT jsonb_set(coalesce(t, '{}')::jsonb, string_to_array(substr(path, 3), '.'), "
    "coalesce(to_jsonb(v), 'null'::jsonb), true)::text $f$",
    "CREATE OR REPLACE FUNCTION quillora_sqlite.json_set(t text, path text, v text, path2 text, v2 text) RETURNS "
    "text LANGUAGE sql IMMUTABLE AS $f$ SELECT json_set(json_set(t, path, v), path2, v2) $f$",
    "CREATE OR REPLACE FUNCTION quillora_sqlite.json_remove(t text, path text) RETURNS text LANGUAGE sql IMMUTABLE "
    "AS $f$ SELECT (t::jsonb #- string_to_array(substr(path, 3), '.'))::text $f$",
    "CREATE OR REPLACE FUNCTION quillora_sqlite.group_concat_step(s text, v text) RETURNS text LANGUAGE sql "
    "IMMUTABLE AS $f$ SELECT CASE WHEN v IS NULL THEN s WHEN s IS NULL THEN v ELSE s || ',' || v END $f$",
    "CREATE OR REPLACE AGGREGATE quillora_sqlite.group_concat(text) (SFUNC = quillora_sqlite.group_concat_step, "
    "STYPE = text)",
    "CREATE OR REPLACE AGGREGATE quillora_sqlite.group_concat(text, text) (SFUNC = pg_catalog.string_agg_transfn, "
    "STYPE = internal, FINALFUNC = pg_catalog.string_agg_finalfn)",
    // The pattern filters: PostgreSQL's own regular expressions, bounded by the statement's time.
    "CREATE OR REPLACE FUNCTION quillora_sqlite.regexp_match(t text, pattern text, insensitive integer) RETURNS "
    "boolean LANGUAGE sql IMMUTABLE AS $f$ SELECT CASE WHEN insensitive <> 0 THEN t ~* pattern ELSE t ~ pattern "
    "END $f$",
    // The text-search filters over the words of a text, as they are written (no language's stems).
    "CREATE OR REPLACE FUNCTION quillora_sqlite.text_search(document text, query text, kind text) RETURNS boolean "
    "LANGUAGE sql IMMUTABLE AS $f$ SELECT to_tsvector('simple', document) @@ CASE kind WHEN 'plfts' THEN "
    "plainto_tsquery('simple', query) WHEN 'phfts' THEN phraseto_tsquery('simple', query) WHEN 'wfts' THEN "
    "websearch_to_tsquery('simple', query) ELSE to_tsquery('simple', query) END $f$",
    // The one form the server writes times in: ISO 8601 in UTC with milliseconds.
    "CREATE OR REPLACE FUNCTION quillora_sqlite.strftime(format text, at text) RETURNS text LANGUAGE sql VOLATILE AS "
    "$f$ SELECT "
    "to_char(CASE WHEN at = 'now' THEN clock_timestamp() ELSE at::timestamptz END AT TIME ZONE 'UTC', "
    "replace(replace(replace(replace(replace(replace(replace(format, '%Y', 'YYYY'), '%m', 'MM'), '%d', 'DD'), "
    "'%H', 'HH24'), '%M', 'MI'), '%f', 'SS.MS'), 'T', '\"T\"')) $f$",
};

// Where each process announces its writes to the others.
constexpr const char* writesChannel = "quillora_writes";

std::string processToken()
{
    std::random_device random;
    return std::to_string(::getpid()) + "-" + std::to_string(random()) + std::to_string(random());
}

// Serialises the processes that set up the shared functions and tables at start.
constexpr const char* setupLock = "SELECT pg_advisory_xact_lock(7450163)";
// Serialises the store's own bookkeeping writes across processes.
constexpr const char* turnLock = "SELECT pg_advisory_xact_lock(7450164)";

// The writers' gate, held by every write for its whole try, across processes: shared, so writes go on side by side;
// alone by a write that has lost conflicts for a while (a long write beside many short ones loses to each of them),
// so that the writes in flight end, the next ones wait, and it commits. Not sooner: the others wait meanwhile.
constexpr std::int64_t writersGate = 7450165;
constexpr auto aloneAfter = std::chrono::seconds(2);
constexpr int aloneFromAttempt = writeAttempts - 5;

// Holds the gate for one try, on the connection's session (a lock taken inside the transaction would come after
// its snapshot).
class GateHold {
public:
    GateHold(PgConnection& connection, bool alone)
        : m_connection(connection)
        , m_alone(alone)
    {
        const std::string gate = "(" + std::to_string(writersGate) + ")";
        if (alone) {
            // However long the writes in flight take: the wait is not one statement's work.
            m_connection.run("SET statement_timeout = 0");
            m_connection.run("SELECT pg_advisory_lock" + gate);
            m_connection.restoreTimeout();
            return;
        }
        // Asked without waiting, so that the statement's budget does not apply; refused while a write holds the
        // gate alone or waits for it.
        for (int pause = 1; m_connection.rows("SELECT pg_try_advisory_lock_shared" + gate)[0][0] != "t"; ++pause)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(pause, 20)));
    }
    ~GateHold()
    {
        try {
            m_connection.run(std::string("SELECT ") + (m_alone ? "pg_advisory_unlock" : "pg_advisory_unlock_shared")
                + "(" + std::to_string(writersGate) + ")");
        } catch (const SqlError&) {
            // A session that is gone holds nothing any more.
        }
    }
    GateHold(const GateHold&) = delete;
    GateHold& operator=(const GateHold&) = delete;

private:
    PgConnection& m_connection;
    const bool m_alone;
};

std::string field(const PGresult* result, int code)
{
    const char* value = PQresultErrorField(result, code);
    return value ? value : "";
}

// "Key (a, b)=(…) already exists." → "a, b"
std::string keyColumns(const std::string& detail)
{
    const auto open = detail.find('(');
    const auto close = detail.find(")=");
    if (open == std::string::npos || close == std::string::npos || close < open)
        return {};
    return detail.substr(open + 1, close - open - 1);
}

} // namespace

SqlFault postgresFault(const std::string& sqlstate)
{
    if (sqlstate == "23505")
        return SqlFault::unique;
    if (sqlstate == "23502")
        return SqlFault::notNull;
    if (sqlstate == "23514")
        return SqlFault::check;
    if (sqlstate == "23503")
        return SqlFault::foreignKey;
    if (sqlstate.rfind("23", 0) == 0)
        return SqlFault::otherConstraint;
    if (sqlstate == "40001" || sqlstate == "40P01" || sqlstate == "55P03")
        return SqlFault::busy;
    if (sqlstate == "57014")
        return SqlFault::interrupted;
    if (sqlstate == "53100")
        return SqlFault::full;
    if (sqlstate == "25006")
        return SqlFault::readOnly;
    return SqlFault::other;
}

struct PgConnection::Prepared {
    std::string name;
    int parameters = 0;
};

// One borrowed statement: its values, then its rows once it has run.
struct PgConnection::Cursor {
    Prepared* prepared;
    std::vector<std::string> values;
    std::vector<bool> given;
    PGresult* result = nullptr;
    int row = -1;
};

PgConnection::PgConnection(const std::string& url)
    : m_conn(PQconnectdb(url.c_str()))
{
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(m_conn);
        PQfinish(m_conn);
        throw SqlError(SqlFault::busy, 0, "cannot connect to the database: " + message);
    }
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
    run("SET client_min_messages = warning");
    run("SET search_path = public, quillora_sqlite, pg_catalog");
    m_timeoutMs = int(statement_budget::limit().count());
    restoreTimeout();
    run("CREATE TEMP TABLE IF NOT EXISTS quillora_changes (seq BIGSERIAL, kind TEXT, tbl TEXT, rid BIGINT)");
}

void PgConnection::restoreTimeout()
{
    run("SET statement_timeout = " + std::to_string(m_timeoutMs > 0 ? m_timeoutMs : 0));
}

PgConnection::~PgConnection()
{
    PQfinish(m_conn);
}

void PgConnection::fail(PGresult* result) const
{
    const std::string sqlstate = field(result, PG_DIAG_SQLSTATE);
    std::string message = field(result, PG_DIAG_MESSAGE_PRIMARY);
    if (message.empty())
        message = PQerrorMessage(m_conn);
    const SqlFault fault = postgresFault(sqlstate);
    const std::string table = field(result, PG_DIAG_TABLE_NAME);
    // Worded as SQLite words them, so that a refusal reads the same from either store.
    if (fault == SqlFault::unique)
        message = "UNIQUE constraint failed: " + table + "." + keyColumns(field(result, PG_DIAG_MESSAGE_DETAIL));
    else if (fault == SqlFault::notNull)
        message = "NOT NULL constraint failed: " + table + "." + field(result, PG_DIAG_COLUMN_NAME);
    PQclear(result);
    // Refusals of a key or a required column name their columns last, as SQLite's do.
    const bool named = fault == SqlFault::unique || fault == SqlFault::notNull;
    throw SqlError(fault, 0, message + (sqlstate.empty() || named ? "" : " (" + sqlstate + ")"));
}

void PgConnection::run(const std::string& sql)
{
    PGresult* result = PQexec(m_conn, sql.c_str());
    const auto status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result);
    const char* count = PQcmdTuples(result);
    m_changes = count && *count ? std::atoll(count) : 0;
    PQclear(result);
}

std::vector<std::vector<std::string>> PgConnection::rows(const std::string& sql)
{
    PGresult* result = PQexec(m_conn, sql.c_str());
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        fail(result);
    std::vector<std::vector<std::string>> rows(std::size_t(PQntuples(result)));
    for (int row = 0; row < PQntuples(result); ++row) {
        for (int column = 0; column < PQnfields(result); ++column)
            rows[std::size_t(row)].emplace_back(PQgetvalue(result, row, column));
    }
    PQclear(result);
    return rows;
}

void PgConnection::exec(const std::string& sql)
{
    for (const auto& statement : pg_dialect::statements(sql)) {
        const auto table = pg_dialect::createTable(statement);
        if (!table.isTable) {
            run(statement);
            continue;
        }
        run(table.sql);
        run(pg_dialect::changeTrigger(table.table));
    }
}

void* PgConnection::open(const std::string& sql)
{
    auto found = m_prepared.find(sql);
    if (found == m_prepared.end()) {
        auto prepared = std::make_unique<Prepared>();
        prepared->name = "q" + std::to_string(m_prepared.size());
        const std::string text = pg_dialect::placeholders(sql);
        // A failed first try must not take the transaction with it.
        const bool inTransaction = PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
        if (inTransaction)
            run("SAVEPOINT quillora_prepare");
        PGresult* made = PQprepare(m_conn, prepared->name.c_str(), text.c_str(), 0, nullptr);
        const bool failed = PQresultStatus(made) != PGRES_COMMAND_OK;
        const bool untyped = failed && field(made, PG_DIAG_SQLSTATE) == "42P08";
        if (inTransaction)
            run(failed ? "ROLLBACK TO quillora_prepare" : "RELEASE quillora_prepare");
        if (untyped) {
            // A value whose type nothing around it tells (SELECT ?1, ?1 IS NULL): texts, as SQLite would keep them.
            PQclear(made);
            const std::vector<Oid> texts(std::size_t(pg_dialect::parameterCount(text)), textType);
            made = PQprepare(m_conn, prepared->name.c_str(), text.c_str(), int(texts.size()), texts.data());
        }
        if (PQresultStatus(made) != PGRES_COMMAND_OK)
            fail(made);
        PQclear(made);
        PGresult* described = PQdescribePrepared(m_conn, prepared->name.c_str());
        if (PQresultStatus(described) != PGRES_COMMAND_OK)
            fail(described);
        prepared->parameters = PQnparams(described);
        PQclear(described);
        found = m_prepared.emplace(sql, std::move(prepared)).first;
    }
    auto* cursor = new Cursor {found->second.get(), {}, {}};
    cursor->values.resize(std::size_t(cursor->prepared->parameters));
    cursor->given.resize(std::size_t(cursor->prepared->parameters));
    return cursor;
}

void PgConnection::giveBack(void* handle)
{
    auto* cursor = static_cast<Cursor*>(handle);
    if (cursor->result)
        PQclear(cursor->result);
    delete cursor;
}

int PgConnection::parameterCount(void* handle) const
{
    return static_cast<Cursor*>(handle)->prepared->parameters;
}

void PgConnection::bindValue(void* handle, int index, const SqlValue& value)
{
    auto* cursor = static_cast<Cursor*>(handle);
    if (index < 1 || index > cursor->prepared->parameters)
        throw SqlError(SqlFault::other, 0, "column index out of range");
    const auto slot = std::size_t(index - 1);
    const auto text = sqlText(value);
    cursor->given[slot] = text.has_value();
    cursor->values[slot] = text.value_or(std::string());
    if (const auto* real = std::get_if<double>(&value)) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.17g", *real);
        cursor->values[slot] = buffer;
    }
}

bool PgConnection::stepRow(void* handle)
{
    auto* cursor = static_cast<Cursor*>(handle);
    if (!cursor->result) {
        std::vector<const char*> values;
        for (std::size_t i = 0; i < cursor->values.size(); ++i)
            values.push_back(cursor->given[i] ? cursor->values[i].c_str() : nullptr);
        PGresult* result = PQexecPrepared(
            m_conn, cursor->prepared->name.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0);
        const auto status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            fail(result);
        const char* count = PQcmdTuples(result);
        m_changes = count && *count ? std::atoll(count) : 0;
        cursor->result = result;
    }
    ++cursor->row;
    return cursor->row < PQntuples(cursor->result);
}

int PgConnection::columnCount(void* handle) const
{
    const auto* cursor = static_cast<Cursor*>(handle);
    return cursor->result ? PQnfields(cursor->result) : 0;
}

bool PgConnection::columnIsNull(void* handle, int column) const
{
    const auto* cursor = static_cast<Cursor*>(handle);
    return PQgetisnull(cursor->result, cursor->row, column) != 0;
}

std::int64_t PgConnection::columnInteger(void* handle, int column) const
{
    const auto* cursor = static_cast<Cursor*>(handle);
    const char* text = PQgetvalue(cursor->result, cursor->row, column);
    if (PQftype(cursor->result, column) == boolType)
        return text[0] == 't' ? 1 : 0;
    return std::strtoll(text, nullptr, 10);
}

double PgConnection::columnReal(void* handle, int column) const
{
    const auto* cursor = static_cast<Cursor*>(handle);
    return std::strtod(PQgetvalue(cursor->result, cursor->row, column), nullptr);
}

std::string PgConnection::columnText(void* handle, int column) const
{
    const auto* cursor = static_cast<Cursor*>(handle);
    if (PQftype(cursor->result, column) == boolType)
        return std::to_string(columnInteger(handle, column));
    return std::string(
        PQgetvalue(cursor->result, cursor->row, column), std::size_t(PQgetlength(cursor->result, cursor->row, column)));
}

SqlValue PgConnection::columnValue(void* handle, int column) const
{
    const auto* cursor = static_cast<Cursor*>(handle);
    if (PQgetisnull(cursor->result, cursor->row, column))
        return std::monostate {};
    switch (PQftype(cursor->result, column)) {
    case boolType:
    case int2Type:
    case int4Type:
    case int8Type:
        return columnInteger(handle, column);
    case float4Type:
    case float8Type:
    case numericType:
        return columnReal(handle, column);
    default:
        return columnText(handle, column);
    }
}

class PgDatabase::Lease {
public:
    explicit Lease(PgDatabase& database)
        : m_database(database)
        , m_connection(database.acquire())
    {
    }
    ~Lease() { m_database.release(std::move(m_connection)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PgConnection& connection() { return *m_connection; }

private:
    PgDatabase& m_database;
    std::unique_ptr<PgConnection> m_connection;
};

PgDatabase::PgDatabase(std::string url)
    : m_url(std::move(url))
    , m_processToken(processToken())
{
    Lease lease(*this);
    PgConnection& connection = lease.connection();
    connection.run("BEGIN");
    try {
        connection.run(setupLock);
        connection.run(changeFunction);
        for (const char* function : sqliteFunctions)
            connection.run(function);
        connection.run("COMMIT");
    } catch (...) {
        connection.run("ROLLBACK");
        throw;
    }
}

PgDatabase::~PgDatabase()
{
    {
        std::lock_guard lock(m_announceLock);
        m_stopping = true;
    }
    m_announceWanted.notify_all();
    if (m_listener.joinable())
        m_listener.join();
    if (m_announcer.joinable())
        m_announcer.join();
}

void PgDatabase::announceWrite()
{
    {
        std::lock_guard lock(m_announceLock);
        m_announceDue = true;
        if (!m_announcer.joinable())
            m_announcer = std::thread([this] { announce(); });
    }
    m_announceWanted.notify_one();
}

void PgDatabase::announce()
{
    // Outside the writes' own transactions, so that their commits do not queue for the notification lock; the
    // writes that committed while one announcement went out share the next.
    std::unique_ptr<PgConnection> connection;
    std::unique_lock lock(m_announceLock);
    for (;;) {
        m_announceWanted.wait(lock, [this] { return m_announceDue || m_stopping; });
        if (m_stopping)
            return;
        m_announceDue = false;
        lock.unlock();
        try {
            if (!connection)
                connection = std::make_unique<PgConnection>(m_url);
            connection->run(std::string("SELECT pg_notify('") + writesChannel + "', '" + m_processToken + "')");
        } catch (const SqlError&) {
            // The others look again when their listener connects anew.
            connection.reset();
        }
        lock.lock();
    }
}

void PgDatabase::onOtherProcessWrites(std::function<void()> listener)
{
    std::lock_guard lock(m_listenerLock);
    m_otherWrites = std::move(listener);
    if (m_otherWrites && !m_listener.joinable())
        m_listener = std::thread([this] { listen(); });
}

void PgDatabase::tellOtherProcessWrites()
{
    std::lock_guard lock(m_listenerLock);
    if (m_otherWrites)
        m_otherWrites();
}

void PgDatabase::listen()
{
    while (!m_stopping) {
        PGconn* conn = PQconnectdb(m_url.c_str());
        if (PQstatus(conn) == CONNECTION_OK) {
            PQclear(PQexec(conn, (std::string("LISTEN ") + writesChannel).c_str()));
            // What the others wrote while nobody here listened is looked at again.
            tellOtherProcessWrites();
            while (!m_stopping && PQstatus(conn) == CONNECTION_OK) {
                pollfd waiting {PQsocket(conn), POLLIN, 0};
                if (::poll(&waiting, 1, 200) > 0 && PQconsumeInput(conn) == 0)
                    break;
                bool others = false;
                while (PGnotify* notice = PQnotifies(conn)) {
                    others = others || m_processToken != notice->extra;
                    PQfreemem(notice);
                }
                if (others)
                    tellOtherProcessWrites();
            }
        }
        PQfinish(conn);
        for (int pause = 0; pause < 10 && !m_stopping; ++pause)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::unique_ptr<PgConnection> PgDatabase::acquire()
{
    {
        std::lock_guard lock(m_poolLock);
        if (!m_idle.empty()) {
            auto connection = std::move(m_idle.back());
            m_idle.pop_back();
            return connection;
        }
    }
    return std::make_unique<PgConnection>(m_url);
}

void PgDatabase::release(std::unique_ptr<PgConnection> connection)
{
    // A connection the server lost, or one left inside a transaction, is not lent again.
    if (!connection || connection->m_conn == nullptr || PQstatus(connection->m_conn) != CONNECTION_OK
        || PQtransactionStatus(connection->m_conn) != PQTRANS_IDLE)
        return;
    std::lock_guard lock(m_poolLock);
    m_idle.push_back(std::move(connection));
}

void PgDatabase::addObserver(std::shared_ptr<ChangeObserver> observer)
{
    std::lock_guard lock(m_observerLock);
    m_observers.push_back(std::move(observer));
}

std::uint64_t PgDatabase::tableVersion(const std::string&)
{
    return ++m_versions;
}

void PgDatabase::runRead(const Body& body)
{
    // One snapshot for the whole read, as a SQLite read transaction sees.
    Lease lease(*this);
    PgConnection& connection = lease.connection();
    connection.run("BEGIN ISOLATION LEVEL REPEATABLE READ");
    try {
        body(connection);
        connection.run("COMMIT");
    } catch (...) {
        PQclear(PQexec(connection.m_conn, "ROLLBACK"));
        throw;
    }
}

// Holds the caller's turn for the length of one write, all its tries included; the server's own writes have none.
class PgDatabase::CallerTurn {
public:
    CallerTurn(PgDatabase& database, const std::string& caller)
        : m_database(database)
        , m_caller(caller)
    {
        // A write begun inside another of the same caller's, on its thread, already holds the turn.
        if (m_caller.empty() || turnHeld)
            return;
        turnHeld = true;
        {
            std::lock_guard turns(m_database.m_turnsLock);
            m_turn = &m_database.m_turns.try_emplace(m_caller).first->second;
            ++m_turn->users;
        }
        m_turn->mutex.lock();
    }
    ~CallerTurn()
    {
        if (!m_turn)
            return;
        turnHeld = false;
        m_turn->mutex.unlock();
        std::lock_guard turns(m_database.m_turnsLock);
        if (--m_turn->users == 0)
            m_database.m_turns.erase(m_caller);
    }
    CallerTurn(const CallerTurn&) = delete;
    CallerTurn& operator=(const CallerTurn&) = delete;

private:
    static thread_local bool turnHeld;
    PgDatabase& m_database;
    const std::string m_caller;
    Turn* m_turn = nullptr;
};

thread_local bool PgDatabase::CallerTurn::turnHeld = false;

bool PgDatabase::isBulkCaller(const std::string& caller)
{
    std::lock_guard turns(m_turnsLock);
    return m_bulkCallers.contains(caller);
}

void PgDatabase::noteBulkCaller(const std::string& caller, bool bulk)
{
    // Callers come and go: past so many, the record starts again rather than growing without end.
    constexpr std::size_t remembered = 4096;
    if (caller.empty())
        return;
    std::lock_guard turns(m_turnsLock);
    if (!bulk) {
        m_bulkCallers.erase(caller);
        return;
    }
    if (m_bulkCallers.size() >= remembered)
        m_bulkCallers.clear();
    m_bulkCallers.insert(caller);
}

void PgDatabase::runWrite(const Body& body)
{
    // A try this long that lost a conflict, or a write of so many rows, is a bulk write.
    constexpr auto longTry = std::chrono::milliseconds(200);
    constexpr std::size_t manyRows = 100;
    const std::string& caller = write_caller::current();
    std::optional<CallerTurn> turn;
    if (!caller.empty() && isBulkCaller(caller))
        turn.emplace(*this, caller);
    std::vector<std::shared_ptr<ChangeObserver>> observers;
    {
        std::lock_guard lock(m_observerLock);
        observers = m_observers;
    }
    thread_local std::minstd_rand jitter(std::random_device {}());
    bool changed = false;
    auto started = std::chrono::steady_clock::now();
    std::size_t rowsChanged = 0;
    for (int attempt = 1;; ++attempt) {
        Lease lease(*this);
        PgConnection& connection = lease.connection();
        connection.m_afterCommit.clear();
        std::optional<GateHold> gate;
        const auto tried = std::chrono::steady_clock::now();
        try {
            const bool alone = attempt >= aloneFromAttempt
                || (attempt > 3 && std::chrono::steady_clock::now() - started >= aloneAfter);
            gate.emplace(connection, alone);
            connection.run("BEGIN ISOLATION LEVEL SERIALIZABLE");
            connection.run("SET LOCAL quillora.tracking = 'on'");
            body(connection);
            connection.run("SET LOCAL quillora.tracking = 'off'");
            std::vector<RowChange> changes;
            changed = false;
            for (const auto& row : connection.rows("WITH gone AS (DELETE FROM pg_temp.quillora_changes "
                                                   "RETURNING seq, kind, tbl, rid) SELECT kind, tbl, rid FROM gone "
                                                   "ORDER BY seq")) {
                const ChangeKind kind = row[0] == "i" ? ChangeKind::insert
                    : row[0] == "d"                   ? ChangeKind::remove
                                                      : ChangeKind::update;
                changes.push_back({kind, row[1], std::strtoll(row[2].c_str(), nullptr, 10)});
            }
            changed = !changes.empty();
            rowsChanged = changes.size();
            if (changed) {
                for (const auto& observer : observers)
                    observer->rowsChanged(connection, changes);
            }
            connection.run("COMMIT");
            gate.reset();
        } catch (const SqlError& error) {
            rollBack(connection);
            gate.reset();
            if (error.fault() != SqlFault::busy || attempt == writeAttempts)
                throw;
            ++m_retries;
            // A caller's bulk writes sent at once lose to each other: from now on they take turns.
            if (!turn && !caller.empty() && std::chrono::steady_clock::now() - tried >= longTry) {
                noteBulkCaller(caller, true);
                turn.emplace(*this, caller);
                // Waiting for its own caller's writes is no lost conflict: its tries count from its turn.
                started = std::chrono::steady_clock::now();
                attempt = 0;
                continue;
            }
            // Apart again before the next try, so that the writes that met do not meet once more.
            std::this_thread::sleep_for(std::chrono::microseconds(jitter() % (400u << std::min(attempt, 8))));
            continue;
        } catch (...) {
            rollBack(connection);
            throw;
        }
        noteBulkCaller(caller, rowsChanged >= manyRows);
        runAfterCommit(connection);
        if (changed)
            announceWrite();
        return;
    }
}

void PgDatabase::rollBack(PgConnection& connection)
{
    PQclear(PQexec(connection.m_conn, "ROLLBACK"));
    connection.m_afterCommit.clear();
}

bool PgDatabase::runAfterCommit(PgConnection& connection)
{
    const auto actions = std::move(connection.m_afterCommit);
    connection.m_afterCommit.clear();
    for (const auto& action : actions)
        action();
    return !actions.empty();
}

void PgDatabase::runInTurn(const Body& body)
{
    for (int attempt = 1;; ++attempt) {
        Lease lease(*this);
        PgConnection& connection = lease.connection();
        connection.m_afterCommit.clear();
        try {
            // Taken before anything is read, so every statement after it sees the turns before it committed.
            connection.run("BEGIN ISOLATION LEVEL READ COMMITTED");
            // The server's own work, however many rows the writes before it left: no caller's budget applies.
            connection.run("SET LOCAL statement_timeout = 0");
            connection.run(turnLock);
            body(connection);
            connection.run("COMMIT");
        } catch (const SqlError& error) {
            rollBack(connection);
            if (error.fault() != SqlFault::busy || attempt == writeAttempts)
                throw;
            ++m_retries;
            continue;
        } catch (...) {
            rollBack(connection);
            throw;
        }
        // A turn that logged something has news for the other processes.
        if (runAfterCommit(connection))
            announceWrite();
        return;
    }
}

} // namespace quillora::backend
