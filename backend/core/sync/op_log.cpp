/*
 * Keeps, for each group of readers (a bucket), a numbered log of the synced rows they may read,
 * with the row's JSON or a tombstone whose data is NULL. A change enters through rowsChanged,
 * which on SQLite logs it at once and otherwise notes it in qs_noted for a background thread or a
 * catching-up reader. Both ways lead to syncRows, which compares the buckets a row belongs in now
 * with those it is logged in, writes the difference and goes on to the rows that depend on it. Op
 * numbers and bucket totals gather in a Pending, which must be written by writePending in the same
 * transaction. The bucket names built by reach and by entitlement have to agree, or rows miss
 * their readers.
 */
#include "sync/op_log.h"

#include "catalog/catalog.h"
#include "policy/policy.h"
#include "quillora_domain/sync/row_checksum.h"
#include "rest/values.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <vector>

namespace quillora::backend {

namespace {

// Rows whose buckets follow other rows: a change may move them too, a few links deep at most.
constexpr int maxDepth = 4;

// The fixed part of a bucket name for the kinds that end in a column's value. Kinds not listed
// give an empty prefix; reach names their buckets itself and does not ask here. A prefix changed
// here must change in entitlement too.
std::string prefixFor(AccessTerm::Kind kind)
{
    switch (kind) {
    case AccessTerm::Kind::staffSchool:
    case AccessTerm::Kind::leaderSchool: // leaders, managers and the office are staff: the school's staff bucket
    case AccessTerm::Kind::managerSchool:
    case AccessTerm::Kind::officeSchool:
        return "school:";
    case AccessTerm::Kind::memberSchool:
        return "member:";
    case AccessTerm::Kind::paySchool:
        return "pay:";
    case AccessTerm::Kind::staffWithoutPay:
        return "nopay:";
    case AccessTerm::Kind::linkedStudent:
        return "student:";
    case AccessTerm::Kind::ownUser:
        return "user:";
    case AccessTerm::Kind::ownPerson:
        return "person:";
    case AccessTerm::Kind::ownPupil:
        return "pupil:";
    case AccessTerm::Kind::classMember:
        return "class:";
    default:
        return {};
    }
}

// loadRow and loadRows read the results by position, so they rely on this list following the order
// of table.columns.
std::string columnList(const TableDef& table)
{
    std::string list;
    for (const auto& column : table.columns)
        list += (list.empty() ? "" : ", ") + quoted(column.name);
    return list;
}

// Buckets of staff who do not see pay: their rows carry the pay columns as NULL.
constexpr std::string_view withoutPay = "nopay:";

// The row as JSON object text, built by the store so its member order is the table's; `hidden` columns read NULL.
std::string jsonObjectSql(SqlDialect dialect, const TableDef& table, const std::vector<std::string>& hidden = {})
{
    // The function text has to bring its opening parenthesis, as only the closing one is added
    // below. For columns id and pay with pay hidden, the arguments read 'id', "id", 'pay', NULL.
    std::string sql = jsonObjectFunction(dialect);
    bool first = true;
    for (const auto& column : table.columns) {
        sql += (first ? "'" : ", '") + column.name + "', ";
        // A hidden column stays in the object with the value NULL, so both forms of a row have the
        // same members. JSON columns go through json() to nest as JSON and not as quoted text.
        if (std::find(hidden.begin(), hidden.end(), column.name) != hidden.end())
            sql += "NULL";
        else
            sql += column.type == ColumnType::json ? "json(" + quoted(column.name) + ")" : quoted(column.name);
        first = false;
    }
    return sql + ")";
}

// A JSON array of row numbers, for inIntegerList.
std::string opLogIntegers(const std::vector<std::int64_t>& values)
{
    // Rows 3 and 7 give [3,7]; no rows give [].
    std::string text = "[";
    for (const auto value : values)
        text += (text.size() > 1 ? "," : "") + std::to_string(value);
    return text + "]";
}

// Shared by the set form and the single form of writing. An entry is one row in one bucket;
// putting it again replaces its content and brings a tombstone back to life.
constexpr const char* putSql = "INSERT INTO qs_row (bucket, tbl, row_id, rid, op_id, data, crc) ";
constexpr const char* onPut = " ON CONFLICT (bucket, tbl, row_id) DO UPDATE SET rid = excluded.rid, op_id = "
                              "excluded.op_id, data = excluded.data, crc = excluded.crc";
// Entries a statement writes at a time, as one JSON array of records.
constexpr std::size_t entriesPerStatement = 1000;

// Sends the entries in JSON arrays, each bound as the statement's only parameter, while `write`
// fills in the members of one record. 2500 entries make three statements of 1000, 1000 and 500; no
// entries make none.
template <typename Entry, typename Write>
void inOpLogSets(const std::vector<Entry>& entries, const std::string& sql, Connection& connection, Write&& write)
{
    for (std::size_t from = 0; from < entries.size(); from += entriesPerStatement) {
        std::string records = "[";
        for (std::size_t i = from; i < std::min(entries.size(), from + entriesPerStatement); ++i) {
            records += i == from ? "{" : ",{";
            write(records, entries[i]);
            records += '}';
        }
        records += ']';
        Statement statement = connection.prepare(sql);
        statement.bind(1, records);
        statement.run();
    }
}

// The last character tells whether a comma is due: only the first member follows the opening
// brace, so the record must be opened before the first call. The key is written without escaping
// and has to be a plain name.
void addOpLogText(std::string& out, const char* key, const std::string& value)
{
    out += std::string(out.back() == '{' ? "\"" : ",\"") + key + "\":";
    appendJsonString(out, value);
}

void addOpLogNumber(std::string& out, const char* key, std::int64_t value)
{
    out += std::string(out.back() == '{' ? "\"" : ",\"") + key + "\":" + std::to_string(value);
}

// Over a network each statement costs a round trip: the entries go as sets, a statement for each thousand.
template <typename Drop, typename Put>
void writeLogInSets(Connection& connection, const std::vector<Drop>& drops, const std::vector<const Put*>& puts)
{
    inOpLogSets(drops,
        "UPDATE qs_row SET op_id = x.op_id, data = NULL, crc = 0 FROM json_to_recordset(?1::json) AS x (bucket "
        "text, tbl text, rid bigint, op_id bigint) WHERE qs_row.bucket = x.bucket AND qs_row.tbl = x.tbl AND "
        "qs_row.rid = x.rid",
        connection, [](std::string& out, const Drop& drop) {
            addOpLogText(out, "bucket", drop.bucket);
            addOpLogText(out, "tbl", drop.table);
            addOpLogNumber(out, "rid", drop.rid);
            addOpLogNumber(out, "op_id", drop.op);
        });
    // PostgreSQL refuses an upsert that meets the same key twice in one statement, so this relies
    // on writeLog having left one put for each entry.
    inOpLogSets(puts,
        std::string(putSql)
            + "SELECT x.bucket, x.tbl, x.row_id, x.rid, x.op_id, x.data, x.crc FROM json_to_recordset(?1::json) AS x "
              "(bucket text, tbl text, row_id text, rid bigint, op_id bigint, data text, crc bigint)"
            + onPut,
        connection, [](std::string& out, const Put* put) {
            addOpLogText(out, "bucket", put->bucket);
            addOpLogText(out, "tbl", put->table);
            addOpLogText(out, "row_id", put->rowId);
            addOpLogNumber(out, "rid", put->rid);
            addOpLogNumber(out, "op_id", put->op);
            addOpLogText(out, "data", put->data);
            addOpLogNumber(out, "crc", put->crc);
        });
}

} // namespace

// Whether logging is deferred is fixed here from the dialect: SQLite logs within the writer's
// transaction, other stores afterwards. The tables are made or brought up to date before the
// object can be used.
OpLog::OpLog(Database& database, const Catalog& catalog, const Policy& policy)
    : m_database(database)
    , m_deferred(database.read([](Connection& connection) { return connection.dialect() != SqlDialect::sqlite; }))
    , m_catalog(catalog)
    , m_policy(policy)
{
    database.write([this](Connection& connection) { setUp(connection); });
}

OpLog::~OpLog()
{
    // The thread uses this object's members, so it has to end before they are destroyed.
    stop();
}

// Ends the background thread, after the batch it may be working on. Calling it again does no harm,
// since a joined thread is no longer joinable.
void OpLog::stop()
{
    {
        // Set under the lock so that the thread cannot test the flag, miss the change and then
        // sleep through the notification. The lock is released before the join because the thread
        // needs it to finish.
        std::lock_guard lock(m_takerLock);
        m_stopping = true;
    }
    m_takerWanted.notify_all();
    if (m_taker.joinable())
        m_taker.join();
}

// Creates what is missing, brings an older log up to date and fills a new one. The steps depend on
// each other's columns and tables, so their order matters.
void OpLog::setUp(Connection& connection)
{
    connection.exec("CREATE TABLE IF NOT EXISTS qs_row (bucket TEXT NOT NULL, tbl TEXT NOT NULL, row_id TEXT NOT "
                    "NULL, rid INTEGER NOT NULL, op_id INTEGER NOT NULL, data TEXT, crc INTEGER NOT NULL DEFAULT 0, "
                    "PRIMARY KEY (bucket, tbl, row_id))");
    // Has to come before addTotals, which sums the crc column.
    addChecksums(connection);
    connection.exec("CREATE INDEX IF NOT EXISTS qs_row_bucket_op ON qs_row (bucket, op_id)");
    connection.exec("CREATE INDEX IF NOT EXISTS qs_row_rid ON qs_row (tbl, rid)");
    // The check on id allows a single row, the one counter that all buckets share.
    connection.exec("CREATE TABLE IF NOT EXISTS qs_seq (id INTEGER PRIMARY KEY CHECK (id = 1), last_op INTEGER NOT "
                    "NULL)");
    addTotals(connection);
    // The table has no key, so a row may be noted many times; syncRows handles it once for each
    // batch.
    if (m_deferred)
        connection.exec("CREATE TABLE IF NOT EXISTS qs_noted (tbl TEXT NOT NULL, rid INTEGER NOT NULL)");
    // A counter row means that the log was filled before, and only the later changes of layout are
    // left to apply.
    if (connection.scalar("SELECT last_op FROM qs_seq WHERE id = 1")) {
        splitPayBuckets(connection);
        confineNotes(connection);
        return;
    }
    // A database from before the log: every present row enters it once.
    connection.exec("INSERT INTO qs_seq (id, last_op) VALUES (1, 0)");
    // One Pending serves all tables, so op numbers run on from table to table and the counter is
    // stored once at the end.
    Pending pending;
    for (const auto& table : m_catalog.tables()) {
        if (!table.synced)
            continue;
        syncTable(connection, table, pending);
    }
    writePending(connection, pending);
}

// Logs each row of a table afresh, in batches. The row numbers are all read before the first entry
// is written.
void OpLog::syncTable(Connection& connection, const TableDef& table, Pending& pending)
{
    std::vector<RowRef> rows;
    Statement all = connection.prepare("SELECT rowid FROM " + quoted(table.name) + " ORDER BY rowid");
    while (all.step())
        rows.emplace_back(&table, all.integer(0));
    // Every row is logged here: none needs to follow another.
    for (std::size_t from = 0; from < rows.size(); from += batchRows) {
        const auto end = rows.begin() + std::ptrdiff_t(std::min(rows.size(), from + batchRows));
        // Passing maxDepth as the depth keeps syncRows from looking for followers.
        syncRows(connection, std::vector<RowRef>(rows.begin() + std::ptrdiff_t(from), end), maxDepth, pending);
    }
}

// A log from before salaries were held back from staff who do not see pay: the rows of tables with pay columns
// move to the pay buckets (whole) and the others' buckets (without pay), leaving tombstones where they were.
void OpLog::splitPayBuckets(Connection& connection)
{
    Pending pending;
    for (const auto& table : m_catalog.tables()) {
        if (!table.synced || Policy::payColumns(table.name).empty())
            continue;
        // A live entry outside the pay and nopay buckets marks a table that may still need the
        // move; a table without one is left alone.
        if (!connection.scalar("SELECT 1 FROM qs_row WHERE tbl = ?1 AND data IS NOT NULL AND bucket NOT LIKE 'pay:%' "
                               "AND bucket NOT LIKE 'nopay:%' LIMIT 1",
                {table.name}))
            continue;
        // No entry is moved by hand: syncTable works out the buckets anew, and logRow turns those
        // no longer reached into tombstones.
        syncTable(connection, table, pending);
    }
    writePending(connection, pending);
}

// A log from before wellbeing notes were confined to their school's counsellors: the notes leave the buckets they
// were in (tombstones there) for the counsellors' bucket.
void OpLog::confineNotes(Connection& connection)
{
    // Without a live note outside the counsellors' buckets there is nothing to do, which is the
    // case once the notes have moved.
    if (!connection.scalar("SELECT 1 FROM qs_row WHERE tbl = 'wellbeing_note' AND data IS NOT NULL AND bucket NOT "
                           "LIKE 'role:guidance_counselor:%' LIMIT 1"))
        return;
    Pending pending;
    if (const TableDef* notes = m_catalog.table("wellbeing_note"))
        syncTable(connection, *notes, pending);
    writePending(connection, pending);
}

// A log from before checksums gets them for the rows it holds.
void OpLog::addChecksums(Connection& connection)
{
    // A count of 1 means that the column is there already.
    if (connection.scalar("SELECT COUNT(*) FROM pragma_table_info('qs_row') WHERE name = 'crc'")
        == std::optional<SqlValue>(std::int64_t(1)))
        return;
    connection.exec("ALTER TABLE qs_row ADD COLUMN crc INTEGER NOT NULL DEFAULT 0");
    struct Entry {
        std::int64_t rowid;
        std::uint32_t crc;
    };
    // Collected first, so the reading statement has reached its end before the table it reads is
    // updated.
    std::vector<Entry> entries;
    Statement live = connection.prepare("SELECT rowid, tbl, row_id, data FROM qs_row WHERE data IS NOT NULL");
    // The same three inputs as in logRow: table, row id and the stored text. Tombstones are left
    // out and keep the default of 0.
    while (live.step())
        entries.push_back({live.integer(0), domain::rowChecksum(live.text(1), live.text(2), live.text(3))});
    for (const auto& entry : entries) {
        Statement set = connection.prepare("UPDATE qs_row SET crc = ?1 WHERE rowid = ?2");
        set.bind(1, std::int64_t(entry.crc)).bind(2, entry.rowid);
        set.run();
    }
}

// Each bucket's count of live rows and sum of their checksums, kept as the log changes; a log from before them
// gets them from the rows it holds.
void OpLog::addTotals(Connection& connection)
{
    if (connection.scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'qs_total'")
        == std::optional<SqlValue>(std::int64_t(1)))
        return;
    connection.exec("CREATE TABLE qs_total (bucket TEXT PRIMARY KEY, count INTEGER NOT NULL, crc INTEGER NOT NULL)");
    // Tombstones are not counted. The sum may pass 32 bits here, since totals cuts it down when
    // reading.
    connection.exec("INSERT INTO qs_total (bucket, count, crc) SELECT bucket, COUNT(*), SUM(crc) FROM qs_row WHERE "
                    "data IS NOT NULL GROUP BY bucket");
}

// The count of live entries and the checksum sum of one bucket. The sum is reduced to 32 bits: a
// stored 4294967297 reads as 1. A bucket without a total gives the default Totals.
OpLog::Totals OpLog::totals(Connection& connection, const std::string& bucket)
{
    Statement sums = connection.prepare("SELECT count, crc & 4294967295 FROM qs_total WHERE bucket = ?1");
    sums.bind(1, bucket);
    if (!sums.step())
        return Totals {};
    return Totals {sums.integer(0), std::uint32_t(sums.integer(1))};
}

// The highest op stored so far, or 0 when there is no counter row.
std::int64_t OpLog::lastOp(Connection& connection)
{
    const auto value = connection.scalar("SELECT last_op FROM qs_seq WHERE id = 1");
    return value ? std::get<std::int64_t>(*value) : 0;
}

// With the counter at 41, the first call stores and returns 42; the next two return 43 and 44 from
// memory, and writePending stores 44. A firstOp of 0 means that no number has been taken yet.
std::int64_t OpLog::nextOp(Connection& connection, Pending& pending)
{
    // The first op of a write takes the counter's row (and holds it until commit, so ops commit in their order);
    // the others follow it in memory.
    if (pending.firstOp == 0) {
        const auto value = connection.scalar("UPDATE qs_seq SET last_op = last_op + 1 WHERE id = 1 RETURNING last_op");
        pending.firstOp = pending.lastOp = std::get<std::int64_t>(*value);
        return pending.lastOp;
    }
    return ++pending.lastOp;
}

// Call this once for each Pending, after the last syncRows and in the same transaction. Without it
// the counter would stay at the first op and a later write would hand out the same numbers again.
void OpLog::writePending(Connection& connection, const Pending& pending)
{
    // With a single op nothing is left to store, as nextOp has already written it.
    if (pending.lastOp > pending.firstOp) {
        Statement set = connection.prepare("UPDATE qs_seq SET last_op = ?1 WHERE id = 1");
        set.bind(1, pending.lastOp);
        set.run();
    }
    // The totals hold differences, not sums, and are added to what the bucket has.
    for (const auto& [bucket, change] : pending.totals) {
        const auto& [count, crc] = change;
        if (count == 0 && (crc & 4294967295) == 0)
            continue; // a row rewritten as it was
        // Masking turns a negative difference into its equal modulo 2^32: -5 becomes 4294967291,
        // and added to a stored 12 it gives 4294967303, which is cut to 7.
        Statement add = connection.prepare("INSERT INTO qs_total (bucket, count, crc) VALUES (?1, ?2, ?3) ON "
                                           "CONFLICT (bucket) DO UPDATE SET count = qs_total.count + "
                                           "excluded.count, crc = (qs_total.crc + excluded.crc) & 4294967295");
        // The checksums add up modulo 2^32.
        add.bind(1, bucket).bind(2, count).bind(3, crc & 4294967295);
        add.run();
    }
}

// Runs on the connection of the write that made the changes, so log or notes share its
// transaction. Changes to tables that are unknown or not synced are dropped.
void OpLog::rowsChanged(Connection& connection, const std::vector<RowChange>& changes)
{
    if (m_deferred) {
        note(connection, changes);
        return;
    }
    std::vector<RowRef> rows;
    for (const auto& change : changes) {
        if (const TableDef* table = m_catalog.table(change.table); table && table->synced)
            rows.emplace_back(table, change.rowid);
    }
    // True once a synced row was among the changes, even if it turns out to be in no bucket and
    // takes no op.
    const bool logged = !rows.empty();
    Pending pending;
    syncRows(connection, rows, 0, pending);
    writePending(connection, pending);
    if (logged) {
        // onCommitted may replace the listener from another thread, so it is read under the lock.
        // It is told after the commit, when the new entries can be read.
        std::lock_guard lock(m_listenerLock);
        if (m_committed)
            connection.afterCommit(m_committed);
    }
}

// Used where logging is deferred: it records which rows changed, not how, because their state is
// read when they are taken in.
void OpLog::note(Connection& connection, const std::vector<RowChange>& changes)
{
    // One statement for the whole write: the tables' and row numbers' arrays as PostgreSQL writes them (catalog
    // names, quoted; numbers).
    std::string tables;
    std::string rowids;
    std::set<std::pair<std::string, std::int64_t>> seen;
    for (const auto& change : changes) {
        const TableDef* table = m_catalog.table(change.table);
        // The insert into `seen` fails for a row already listed, so a row changed twice in one
        // write is noted once.
        if (!table || !table->synced || !seen.insert({change.table, change.rowid}).second)
            continue;
        // The two lists grow together because unnest pairs them by position: rows 4 and 9 of
        // wellbeing_note become {"wellbeing_note","wellbeing_note"} and {4,9}.
        tables += (tables.empty() ? "" : ",") + quoted(change.table);
        rowids += (rowids.empty() ? "" : ",") + std::to_string(change.rowid);
    }
    if (seen.empty())
        return;
    Statement add = connection.prepare(
        "INSERT INTO qs_noted (tbl, rid) SELECT t, r FROM unnest(?1::text[], ?2::bigint[]) AS n (t, r)");
    add.bind(1, "{" + tables + "}").bind(2, "{" + rowids + "}");
    add.run();
    // Only after the commit, since other transactions cannot see the notes before it.
    connection.afterCommit([this] { wakeTaker(); });
}

// Starts the thread on the first note and wakes it on later ones. Once stopping has begun no
// thread is started, as stop may already be past its join.
void OpLog::wakeTaker()
{
    {
        std::lock_guard lock(m_takerLock);
        if (m_stopping)
            return;
        // The flag outlives the notification, so a wake that comes while the thread is busy is not
        // lost.
        m_takeDue = true;
        if (!m_taker.joinable())
            m_taker = std::thread([this] { takeInLoop(); });
    }
    m_takerWanted.notify_one();
}

// The background thread: waits for notes and takes them in until none are left. The lock is held
// while the flags are looked at and given up during the database work, so writers waking it do not
// wait for a batch.
void OpLog::takeInLoop()
{
    std::unique_lock lock(m_takerLock);
    for (;;) {
        m_takerWanted.wait(lock, [this] { return m_takeDue || m_stopping; });
        if (m_stopping)
            return;
        // Cleared before the work starts. Rows noted during it set the flag again and bring
        // another round; cleared afterwards, that wake would be wiped out.
        m_takeDue = false;
        lock.unlock();
        try {
            // Each call takes one batch, and stopping is looked at between batches. This needs a
            // guard of its own because `lock` is released here.
            while (takeInNoted()) {
                std::lock_guard stopping(m_takerLock);
                if (m_stopping)
                    return;
            }
        } catch (const std::exception&) {
            // Left noted: the next batch, or the next reader's catch-up, takes them in.
        }
        lock.lock();
    }
}

// Lets a reader take in the waiting notes itself before it reads the log. True means that the rows
// noted before the call are in; false means that `longest` ran out. Without `longest` it goes on
// until they are done.
bool OpLog::catchUp(std::optional<std::chrono::milliseconds> longest)
{
    if (!m_deferred)
        return true;
    // Only the rows noted before the call: rows noted meanwhile belong to later readers.
    const auto last = m_database.read([](Connection& connection) {
        // On an empty table MAX gives NULL, which becomes 0 and skips the loop.
        const auto value = connection.scalar("SELECT MAX(rowid) FROM qs_noted");
        return value && std::holds_alternative<std::int64_t>(*value) ? std::get<std::int64_t>(*value) : 0;
    });
    const auto until = std::chrono::steady_clock::now() + longest.value_or(std::chrono::milliseconds::zero());
    while (last > 0 && takeInNoted(last)) {
        // The time is looked at after a batch, so at least one is tried, the call may run over by
        // one batch, and it may answer false although that batch was the last.
        if (longest && std::chrono::steady_clock::now() >= until)
            return false;
    }
    return true;
}

// Takes in one batch of notes up to `upTo` and tells whether it found any. Callers repeat it until
// it answers false.
bool OpLog::takeInNoted(std::int64_t upTo)
{
    // A plain read first, so that finding nothing does not cost a turn at writing.
    const bool any = m_database.read([upTo](Connection& connection) {
        Statement first = connection.prepare("SELECT 1 FROM qs_noted WHERE rowid <= ?1 LIMIT 1");
        first.bind(1, upTo);
        return first.step();
    });
    if (!any)
        return false;
    // Another taker may empty the table between the read above and this turn, so the answer comes
    // from what was really taken.
    bool taken = false;
    m_database.writeInTurn([&](Connection& connection) {
        struct Noted {
            std::int64_t order;
            std::string table;
            std::int64_t rowid;
        };
        std::vector<Noted> noted;
        // A batch at a time, oldest first: each batch commits on its own, so a bulk write's rows reach readers as
        // they are taken in and no batch holds the turn for long.
        Statement next = connection.prepare("DELETE FROM qs_noted WHERE rowid IN (SELECT rowid FROM qs_noted WHERE "
                                            "rowid <= ?1 ORDER BY rowid LIMIT ?2) RETURNING rowid, tbl, rid");
        next.bind(1, upTo).bind(2, std::int64_t(batchRows));
        // Notes are deleted in the transaction that logs their rows, so the two take effect
        // together.
        while (next.step())
            noted.push_back({next.integer(0), next.text(1), next.integer(2)});
        taken = !noted.empty();
        // The order of returned rows is not promised, whatever the inner query sorted by; sorting
        // gives older notes the lower op numbers.
        std::sort(noted.begin(), noted.end(), [](const Noted& a, const Noted& b) { return a.order < b.order; });
        std::vector<RowRef> rows;
        for (const auto& row : noted) {
            if (const TableDef* table = m_catalog.table(row.table); table && table->synced)
                rows.emplace_back(table, row.rowid);
        }
        Pending pending;
        syncRows(connection, rows, 0, pending);
        writePending(connection, pending);
        // Unlike rowsChanged, this tells the listener only when an op was used, so notes that
        // changed nothing in the log stay quiet.
        if (pending.firstOp != 0) {
            connection.afterCommit([this] {
                std::lock_guard lock(m_listenerLock);
                if (m_committed)
                    m_committed();
            });
        }
    });
    return taken;
}

// Reads one row as text values by column name. `where` goes into the statement as SQL, so it must
// be a column expression chosen by the code; only the key is bound. An empty result means no row,
// an empty value inside it means NULL.
std::optional<OpLog::Values> OpLog::loadRow(
    Connection& connection, const TableDef& table, const std::string& where, const SqlValue& key) const
{
    Statement statement = connection.prepare(
        "SELECT " + columnList(table) + " FROM " + quoted(table.name) + " WHERE " + where + " = ?1 LIMIT 1");
    statement.bind(1, key);
    if (!statement.step())
        return std::nullopt;
    Values values;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        values[table.columns[i].name]
            = statement.isNull(int(i)) ? std::nullopt : std::optional<std::string>(statement.text(int(i)));
    }
    return values;
}

// Reads many rows at once, each with its values, its JSON and, for tables with pay columns, a
// second JSON without pay. Row numbers that no longer exist are simply missing from the map, which
// is how syncRows learns of deletions.
std::map<std::int64_t, OpLog::LoadedRow> OpLog::loadRows(
    Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids) const
{
    const auto& hidden = Policy::payColumns(table.name);
    const SqlDialect dialect = connection.dialect();
    Statement statement = connection.prepare("SELECT " + columnList(table) + ", " + jsonObjectSql(dialect, table)
        + ", rowid, " + (hidden.empty() ? std::string("NULL") : jsonObjectSql(dialect, table, hidden)) + " FROM "
        + quoted(table.name) + " WHERE rowid" + inIntegerList(dialect, "?1"));
    statement.bind(1, opLogIntegers(rowids));
    std::map<std::int64_t, LoadedRow> rows;
    const int count = int(table.columns.size());
    while (statement.step()) {
        LoadedRow row;
        for (int i = 0; i < count; ++i) {
            row.values[table.columns[std::size_t(i)].name]
                = statement.isNull(i) ? std::nullopt : std::optional<std::string>(statement.text(i));
        }
        // After the columns come the JSON, the row number and the JSON without pay: for a table of
        // 3 columns, positions 3, 4 and 5.
        row.json = statement.text(count);
        // Empty text marks a table without pay columns, and logRow then uses the full JSON.
        row.redacted = statement.isNull(count + 2) ? std::string() : statement.text(count + 2);
        rows.emplace(statement.integer(count + 1), std::move(row));
    }
    return rows;
}

// The live entries of the given rows: for each bucket the text and checksum last written, and the
// row's id. Tombstones are left out, so a row that has only those counts as not logged.
std::map<std::int64_t, OpLog::LoggedRow> OpLog::loggedRows(
    Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids)
{
    Statement live = connection.prepare("SELECT rid, bucket, data, row_id, crc FROM qs_row WHERE tbl = ?1 AND rid"
        + inIntegerList(connection.dialect(), "?2") + " AND data IS NOT NULL");
    live.bind(1, table.name).bind(2, opLogIntegers(rowids));
    std::map<std::int64_t, LoggedRow> rows;
    while (live.step()) {
        LoggedRow& row = rows[live.integer(0)];
        row.live[live.text(1)] = {live.text(2), live.integer(4)};
        row.rowId = live.text(3);
    }
    return rows;
}

// The heart of the log: loads the rows as they are and as they were logged, lets logRow compare
// them, writes the result and repeats this for the rows that follow them. It does not call
// writePending; the outermost caller does.
void OpLog::syncRows(Connection& connection, const std::vector<RowRef>& rows, int depth, Pending& pending)
{
    // Each row once, in the order given, and read a table at a time.
    std::vector<RowRef> order;
    std::set<std::pair<std::string, std::int64_t>> seen;
    std::map<std::string, std::vector<std::int64_t>> byTable;
    for (const auto& [table, rowid] : rows) {
        if (!seen.insert({table->name, rowid}).second)
            continue;
        order.emplace_back(table, rowid);
        byTable[table->name].push_back(rowid);
    }
    std::map<std::string, std::map<std::int64_t, LoadedRow>> loaded;
    std::map<std::string, std::map<std::int64_t, LoggedRow>> logged;
    for (const auto& [name, rowids] : byTable) {
        // The name came from a table of the catalog, so the lookup finds it.
        const TableDef& table = *m_catalog.table(name);
        for (std::size_t from = 0; from < rowids.size(); from += batchRows) {
            const std::vector<std::int64_t> part(rowids.begin() + std::ptrdiff_t(from),
                rowids.begin() + std::ptrdiff_t(std::min(rowids.size(), from + batchRows)));
            loaded[name].merge(loadRows(connection, table, part));
            logged[name].merge(loggedRows(connection, table, part));
        }
    }
    // A null result means that the row was deleted since, or was never there.
    const auto loadedRow = [&loaded](const std::string& name, std::int64_t rowid) -> const LoadedRow* {
        const auto row = loaded[name].find(rowid);
        return row == loaded[name].end() ? nullptr : &row->second;
    };
    const auto loggedRow = [&logged](const std::string& name, std::int64_t rowid) -> const LoggedRow* {
        const auto row = logged[name].find(rowid);
        return row == logged[name].end() ? nullptr : &row->second;
    };
    LogWrites writes;
    // Shared by all rows of this call, so that a row many of them point to is loaded once.
    LinkedRows linked;
    Followers followers;
    for (const auto& [table, rowid] : order) {
        // Followers are gathered at depths 0 to 3 only. Rows at depth 4 are logged but not
        // followed further, which also ends chains that run in a circle.
        logRow(connection, *table, rowid, loadedRow(table->name, rowid), loggedRow(table->name, rowid), pending, writes,
            linked, depth < maxDepth ? &followers : nullptr);
    }
    // Must come before the followers: one of them may lead back to a row handled here, and
    // loggedRows then has to find the new entries, or the totals would count the change twice.
    writeLog(connection, writes);
    // Once, however many of the rows they follow changed: they are logged as they stand.
    for (const auto& [name, column, value] : followers)
        syncRowsWhere(connection, *m_catalog.table(name), column, value, depth + 1, pending);
}

// Compares one row's live entries with the buckets it belongs in now. Logged in school:1 and
// user:7 and now belonging in school:1 and class:3, it gets puts for school:1 and class:3 and a
// tombstone in user:7. A null `row` is a deleted one: it belongs nowhere, so its live entries all
// become tombstones.
void OpLog::logRow(Connection& connection, const TableDef& table, std::int64_t rowid, const LoadedRow* row,
    const LoggedRow* logged, Pending& pending, LogWrites& writes, LinkedRows& linked, Followers* followers) const
{
    static const LoggedRow none;
    const LoggedRow& before = logged ? *logged : none;
    const std::set<std::string> after
        = row ? bucketsOf(connection, table, row->values, linked) : std::set<std::string> {};
    // A deleted row can no longer be asked for its id, so that comes from its logged entries.
    const std::string rowId = row ? row->values.at("id").value_or(std::string()) : before.rowId;
    // A row that was in no bucket and is in none now takes no op number.
    if (before.live.empty() && after.empty())
        return;

    // One number for all entries of this row, so its arrival in one bucket and its leaving another
    // carry the same op.
    const std::int64_t op = nextOp(connection, pending);
    for (const auto& bucket : after) {
        const std::string& data = !row->redacted.empty() && bucket.compare(0, withoutPay.size(), withoutPay) == 0
            ? row->redacted
            : row->json;
        // Taken over the text this bucket receives, so the copy without pay has a checksum of its
        // own.
        const auto crc = std::int64_t(domain::rowChecksum(table.name, rowId, data));
        writes.puts.push_back({bucket, table.name, rowId, rowid, op, data, crc});
        // A new entry adds 1 and its checksum; a rewritten one adds only the difference: from
        // checksum 10 to 25 the count stays and the sum grows by 15.
        auto& [count, sum] = pending.totals[bucket];
        const auto held = before.live.find(bucket);
        count += held == before.live.end() ? 1 : 0;
        sum += held == before.live.end() ? crc : crc - held->second.second;
    }
    bool left = false;
    for (const auto& [bucket, entry] : before.live) {
        if (after.count(bucket))
            continue;
        left = true;
        // The drop names the row by number, not by id, so that it fits only entries written for
        // this very row.
        writes.drops.push_back({bucket, table.name, rowid, op});
        auto& [count, sum] = pending.totals[bucket];
        count -= 1;
        sum -= entry.second;
    }
    // If no bucket was left, the old ones are all among the new, so a different size can only mean
    // that one was gained. Together the two tests tell whether the set of buckets changed.
    if (followers)
        addFollowers(table, row, logged, rowId, left || before.live.size() != after.size(), *followers);
}

// Rows reached through this one follow it.
void OpLog::addFollowers(const TableDef& table, const LoadedRow* row, const LoggedRow* logged, const std::string& rowId,
    bool moved, Followers& followers) const
{
    // Goes through the read terms of the synced tables to find those that lead through this row's
    // table.
    for (const auto& other : m_catalog.tables()) {
        if (!other.synced)
            continue;
        for (const auto& term : m_policy.termsOf(other.name)) {
            if (!(term.access & readAccess) || term.table != table.name)
                continue;
            // Rows of the other table that name this row in term.column take their buckets from
            // it. They are queued only when this row's own buckets changed.
            if (term.kind == AccessTerm::Kind::via && moved && !rowId.empty()) {
                followers.emplace(other.name, term.column, rowId);
            } else if (term.kind == AccessTerm::Kind::referencedBy) {
                // Here the direction is reversed: this row names the one that gains readers
                // through it, so that target is queued by its id, whether or not this row moved.
                if (row && row->values.count(term.targetColumn) && row->values.at(term.targetColumn))
                    followers.emplace(other.name, "id", *row->values.at(term.targetColumn));
                // The earlier target counts as well: when the column goes from A to B, A may lose
                // readers just as B gains them. The old value survives only in the logged JSON.
                if (logged && !logged->live.empty()) {
                    const QJsonObject old
                        = QJsonDocument::fromJson(QByteArray::fromStdString(logged->live.begin()->second.first))
                              .object();
                    const QString target = old.value(QString::fromStdString(term.targetColumn)).toString();
                    if (!target.isEmpty())
                        followers.emplace(other.name, "id", target.toStdString());
                }
            }
        }
    }
}

void OpLog::writeLog(Connection& connection, const LogWrites& writes)
{
    // The entries a row left first: a row of the same id stored anew (another row number) then takes its place.
    // A later put of the same entry supersedes an earlier one.
    std::map<std::tuple<std::string, std::string, std::string>, std::size_t> latest;
    // Each later index overwrites the earlier one: if puts 0 and 2 are for the same entry, only 1
    // and 2 are kept below, still in their order.
    for (std::size_t i = 0; i < writes.puts.size(); ++i)
        latest[{writes.puts[i].bucket, writes.puts[i].table, writes.puts[i].rowId}] = i;
    std::vector<const LogWrites::Put*> puts;
    puts.reserve(latest.size());
    for (std::size_t i = 0; i < writes.puts.size(); ++i) {
        const auto& put = writes.puts[i];
        if (latest.at({put.bucket, put.table, put.rowId}) == i)
            puts.push_back(&put);
    }
    if (connection.dialect() == SqlDialect::postgresql) {
        writeLogInSets(connection, writes.drops, puts);
        return;
    }
    // In process, one short statement for each entry costs no more than a set would.
    for (const auto& drop : writes.drops) {
        // Matching by row number spares an entry of the same id that belongs to another row
        // number.
        Statement statement = connection.prepare(
            "UPDATE qs_row SET op_id = ?1, data = NULL, crc = 0 WHERE bucket = ?2 AND tbl = ?3 AND rid = ?4");
        statement.bind(1, drop.op).bind(2, drop.bucket).bind(3, drop.table).bind(4, drop.rid);
        statement.run();
    }
    for (const auto* put : puts) {
        Statement statement = connection.prepare(std::string(putSql) + "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)" + onPut);
        statement.bind(1, put->bucket)
            .bind(2, put->table)
            .bind(3, put->rowId)
            .bind(4, put->rid)
            .bind(5, put->op)
            .bind(6, put->data)
            .bind(7, put->crc);
        statement.run();
    }
}

// Finds the rows whose column holds the value and logs them with their own followers, one level
// deeper. The column name goes into the statement, the value is bound.
void OpLog::syncRowsWhere(Connection& connection, const TableDef& table, const std::string& column,
    const std::string& value, int depth, Pending& pending)
{
    std::vector<RowRef> rows;
    Statement matching
        = connection.prepare("SELECT rowid FROM " + quoted(table.name) + " WHERE " + quoted(column) + " = ?1");
    matching.bind(1, value);
    while (matching.step())
        rows.emplace_back(&table, matching.integer(0));
    // A deleted target still leaves its live entries to tombstone.
    if (column == "id" && rows.empty()) {
        Statement gone
            = connection.prepare("SELECT DISTINCT rid FROM qs_row WHERE tbl = ?1 AND row_id = ?2 AND data IS "
                                 "NOT NULL");
        // These row numbers no longer exist in the table, so syncRows finds no row for them and
        // logRow writes the tombstones.
        gone.bind(1, table.name).bind(2, value);
        while (gone.step())
            rows.emplace_back(&table, gone.integer(0));
    }
    syncRows(connection, rows, depth, pending);
}

// The union of what each read term of the table gives. Two terms that lead to the same bucket
// yield one entry, since the result is a set.
std::set<std::string> OpLog::bucketsOf(
    Connection& connection, const TableDef& table, const Values& row, LinkedRows& linked) const
{
    std::set<std::string> buckets;
    for (const auto& term : m_policy.termsOf(table.name)) {
        if (term.access & readAccess)
            reach(connection, term, row, buckets, linked);
    }
    return buckets;
}

// Adds the buckets that one access term gives for one row. Direct terms build a name from a
// column; via and referencedBy load another row and apply their inner term to it, so terms may
// nest.
void OpLog::reach(Connection& connection, const AccessTerm& term, const Values& row, std::set<std::string>& buckets,
    LinkedRows& linked) const
{
    // A column that is NULL and one the row does not have both give no value.
    const auto valueOf = [&row](const std::string& column) -> std::optional<std::string> {
        const auto found = row.find(column);
        return found == row.end() ? std::nullopt : found->second;
    };
    // All of the term's conditions have to hold for this row; the first that does not leaves the
    // buckets as they are.
    for (const auto& [whenColumn, whenValue] : term.when)
        if (valueOf(whenColumn) != whenValue)
            return;
    switch (term.kind) {
    case AccessTerm::Kind::staffSchool:
    case AccessTerm::Kind::leaderSchool:
    case AccessTerm::Kind::managerSchool:
    case AccessTerm::Kind::officeSchool:
    case AccessTerm::Kind::memberSchool:
    case AccessTerm::Kind::paySchool:
    case AccessTerm::Kind::staffWithoutPay:
    case AccessTerm::Kind::linkedStudent:
    case AccessTerm::Kind::ownUser:
    case AccessTerm::Kind::ownPerson:
    case AccessTerm::Kind::ownPupil:
    case AccessTerm::Kind::classMember:
        // NULL or empty text adds nothing; otherwise rows without a school would gather in a
        // bucket named just "school:".
        if (const auto value = valueOf(term.column); value && !value->empty())
            buckets.insert(prefixFor(term.kind) + *value);
        return;
    case AccessTerm::Kind::staffSomewhere:
        // One bucket for the staff of all schools; entitlement grants it to whoever is staff in at
        // least one.
        buckets.insert("staff");
        return;
    case AccessTerm::Kind::signedIn:
    case AccessTerm::Kind::anyone:
        buckets.insert("global");
        return;
    case AccessTerm::Kind::roleWriter: // writes only
        return;
    case AccessTerm::Kind::roleSchool:
        // One bucket per role and school: the rows reach whoever holds one of the roles there (a school's fees,
        // its finance roles).
        if (const auto value = valueOf(term.column); value && !value->empty()) {
            for (const auto& role : term.roles)
                buckets.insert("role:" + role + ":" + *value);
        }
        return;
    case AccessTerm::Kind::via: {
        // The row's column holds the id of a row in another table, and that row's values decide
        // the buckets.
        const TableDef* target = m_catalog.table(term.table);
        const auto key = valueOf(term.column);
        if (!target || !key)
            return;
        // Many rows of a set name the same one.
        auto cached = linked.find({target->name, *key});
        // A row that was not found is remembered too, as an empty entry, so a dangling id is
        // looked up once.
        if (cached == linked.end())
            cached = linked
                         .emplace(
                             std::make_pair(target->name, *key), loadRow(connection, *target, "\"id\"", SqlValue(*key)))
                         .first;
        if (cached->second)
            reach(connection, *term.inner, *cached->second, buckets, linked);
        return;
    }
    case AccessTerm::Kind::referencedBy: {
        // The opposite of via: rows of the other table point at this one by its id, and each of
        // them may add buckets through the inner term.
        const TableDef* source = m_catalog.table(term.table);
        const auto id = valueOf("id");
        if (!source || !id)
            return;
        Statement rows = connection.prepare(
            "SELECT rowid FROM " + quoted(source->name) + " WHERE " + quoted(term.targetColumn) + " = ?1");
        rows.bind(1, *id);
        // The numbers are gathered first, so this statement is at its end before the rows are
        // loaded and further lookups begin.
        std::vector<std::int64_t> rowids;
        while (rows.step())
            rowids.push_back(rows.integer(0));
        for (const auto rowid : rowids) {
            if (const auto referencing = loadRow(connection, *source, "rowid", SqlValue(rowid)))
                reach(connection, *term.inner, *referencing, buckets, linked);
        }
        return;
    }
    }
}

// The reader's side of the log: the buckets a signed-in user may fetch, under the same names that
// reach writes to. A new kind of bucket has to be added in both places. Without a user id there
// are none.
std::set<std::string> OpLog::entitlement(Connection& connection, const AccessContext& context) const
{
    std::set<std::string> buckets;
    if (context.uid.empty())
        return buckets;
    // A platform reader gets each bucket the log holds at present, and then the personal and
    // school ones below like other users.
    if (context.platformReader()) {
        Statement all = connection.prepare("SELECT DISTINCT bucket FROM qs_row");
        while (all.step())
            buckets.insert(all.text(0));
    }
    const auto add = [&buckets](const std::string& prefix, const std::set<std::string>& values) {
        for (const auto& value : values)
            buckets.insert(prefix + value);
    };
    add("school:", context.staffSchools);
    add("pay:", context.paySchools);
    // Staff get either the pay or the nopay bucket of a school. Staff at A and B with pay rights
    // at A only, they get school:A, school:B, pay:A and nopay:B.
    for (const auto& school : context.staffSchools) {
        if (!context.paySchools.count(school))
            buckets.insert(std::string(withoutPay) + school);
    }
    // Role first, then school, in the order reach uses; swapped, the names would not match.
    for (const auto& [school, roles] : context.schoolRoles) {
        for (const auto& role : roles)
            buckets.insert("role:" + role + ":" + school);
    }
    add("member:", context.memberSchools);
    add("student:", context.studentIds);
    add("person:", context.personIds);
    add("pupil:", context.ownStudentIds);
    add("class:", context.classIds);
    buckets.insert("user:" + context.uid);
    // Each signed-in user gets this bucket, which holds the rows of the signedIn and anyone terms.
    buckets.insert("global");
    if (!context.staffSchools.empty())
        buckets.insert("staff");
    return buckets;
}

// There is one listener: a new one replaces the last, and an empty function turns the notice off.
// The lock keeps it from changing while takeInNoted is calling it.
void OpLog::onCommitted(std::function<void()> listener)
{
    std::lock_guard lock(m_listenerLock);
    m_committed = std::move(listener);
}

} // namespace quillora::backend
