#include "sync/op_log.h"

#include "catalog/catalog.h"
#include "policy/policy.h"
#include "quillora_domain/sync/row_checksum.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <vector>

namespace quillora::backend {

namespace {

// Rows whose buckets follow other rows: a change may move them too, a few links deep at most.
constexpr int maxDepth = 4;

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
    default:
        return {};
    }
}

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
    std::string sql = jsonObjectFunction(dialect);
    bool first = true;
    for (const auto& column : table.columns) {
        sql += (first ? "'" : ", '") + column.name + "', ";
        if (std::find(hidden.begin(), hidden.end(), column.name) != hidden.end())
            sql += "NULL";
        else
            sql += column.type == ColumnType::json ? "json(" + quoted(column.name) + ")" : quoted(column.name);
        first = false;
    }
    return sql + ")";
}

} // namespace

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
    stop();
}

void OpLog::stop()
{
    {
        std::lock_guard lock(m_takerLock);
        m_stopping = true;
    }
    m_takerWanted.notify_all();
    if (m_taker.joinable())
        m_taker.join();
}

void OpLog::setUp(Connection& connection)
{
    connection.exec("CREATE TABLE IF NOT EXISTS qs_row (bucket TEXT NOT NULL, tbl TEXT NOT NULL, row_id TEXT NOT "
                    "NULL, rid INTEGER NOT NULL, op_id INTEGER NOT NULL, data TEXT, crc INTEGER NOT NULL DEFAULT 0, "
                    "PRIMARY KEY (bucket, tbl, row_id))");
    addChecksums(connection);
    connection.exec("CREATE INDEX IF NOT EXISTS qs_row_bucket_op ON qs_row (bucket, op_id)");
    connection.exec("CREATE INDEX IF NOT EXISTS qs_row_rid ON qs_row (tbl, rid)");
    connection.exec("CREATE TABLE IF NOT EXISTS qs_seq (id INTEGER PRIMARY KEY CHECK (id = 1), last_op INTEGER NOT "
                    "NULL)");
    addTotals(connection);
    if (m_deferred)
        connection.exec("CREATE TABLE IF NOT EXISTS qs_noted (tbl TEXT NOT NULL, rid INTEGER NOT NULL)");
    if (connection.scalar("SELECT last_op FROM qs_seq WHERE id = 1")) {
        splitPayBuckets(connection);
        return;
    }
    // A database from before the log: every present row enters it once.
    connection.exec("INSERT INTO qs_seq (id, last_op) VALUES (1, 0)");
    Pending pending;
    for (const auto& table : m_catalog.tables()) {
        if (!table.synced)
            continue;
        syncTable(connection, table, pending);
    }
    writePending(connection, pending);
}

void OpLog::syncTable(Connection& connection, const TableDef& table, Pending& pending)
{
    std::vector<std::int64_t> rowids;
    Statement all = connection.prepare("SELECT rowid FROM " + quoted(table.name) + " ORDER BY rowid");
    while (all.step())
        rowids.push_back(all.integer(0));
    for (const auto rowid : rowids)
        syncRow(connection, table, rowid, maxDepth, pending);
}

// A log from before salaries were held back from staff who do not see pay: the rows of tables with pay columns
// move to the pay buckets (whole) and the others' buckets (without pay), leaving tombstones where they were.
void OpLog::splitPayBuckets(Connection& connection)
{
    Pending pending;
    for (const auto& table : m_catalog.tables()) {
        if (!table.synced || Policy::payColumns(table.name).empty())
            continue;
        if (!connection.scalar("SELECT 1 FROM qs_row WHERE tbl = ?1 AND data IS NOT NULL AND bucket NOT LIKE 'pay:%' "
                               "AND bucket NOT LIKE 'nopay:%' LIMIT 1",
                {table.name}))
            continue;
        syncTable(connection, table, pending);
    }
    writePending(connection, pending);
}

// A log from before checksums gets them for the rows it holds.
void OpLog::addChecksums(Connection& connection)
{
    if (connection.scalar("SELECT COUNT(*) FROM pragma_table_info('qs_row') WHERE name = 'crc'")
        == std::optional<SqlValue>(std::int64_t(1)))
        return;
    connection.exec("ALTER TABLE qs_row ADD COLUMN crc INTEGER NOT NULL DEFAULT 0");
    struct Entry {
        std::int64_t rowid;
        std::uint32_t crc;
    };
    std::vector<Entry> entries;
    Statement live = connection.prepare("SELECT rowid, tbl, row_id, data FROM qs_row WHERE data IS NOT NULL");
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
    connection.exec("INSERT INTO qs_total (bucket, count, crc) SELECT bucket, COUNT(*), SUM(crc) FROM qs_row WHERE "
                    "data IS NOT NULL GROUP BY bucket");
}

OpLog::Totals OpLog::totals(Connection& connection, const std::string& bucket)
{
    Statement sums = connection.prepare("SELECT count, crc & 4294967295 FROM qs_total WHERE bucket = ?1");
    sums.bind(1, bucket);
    if (!sums.step())
        return Totals {};
    return Totals {sums.integer(0), std::uint32_t(sums.integer(1))};
}

std::int64_t OpLog::lastOp(Connection& connection)
{
    const auto value = connection.scalar("SELECT last_op FROM qs_seq WHERE id = 1");
    return value ? std::get<std::int64_t>(*value) : 0;
}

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

void OpLog::writePending(Connection& connection, const Pending& pending)
{
    if (pending.lastOp > pending.firstOp) {
        Statement set = connection.prepare("UPDATE qs_seq SET last_op = ?1 WHERE id = 1");
        set.bind(1, pending.lastOp);
        set.run();
    }
    for (const auto& [bucket, change] : pending.totals) {
        const auto& [count, crc] = change;
        if (count == 0 && (crc & 4294967295) == 0)
            continue; // a row rewritten as it was
        Statement add = connection.prepare("INSERT INTO qs_total (bucket, count, crc) VALUES (?1, ?2, ?3) ON "
                                           "CONFLICT (bucket) DO UPDATE SET count = qs_total.count + "
                                           "excluded.count, crc = (qs_total.crc + excluded.crc) & 4294967295");
        // The checksums add up modulo 2^32.
        add.bind(1, bucket).bind(2, count).bind(3, crc & 4294967295);
        add.run();
    }
}

void OpLog::rowsChanged(Connection& connection, const std::vector<RowChange>& changes)
{
    if (m_deferred) {
        note(connection, changes);
        return;
    }
    std::set<std::pair<std::string, std::int64_t>> seen;
    Pending pending;
    bool logged = false;
    for (const auto& change : changes) {
        const TableDef* table = m_catalog.table(change.table);
        if (!table || !table->synced || !seen.insert({change.table, change.rowid}).second)
            continue;
        syncRow(connection, *table, change.rowid, 0, pending);
        logged = true;
    }
    writePending(connection, pending);
    if (logged) {
        std::lock_guard lock(m_listenerLock);
        if (m_committed)
            connection.afterCommit(m_committed);
    }
}

void OpLog::note(Connection& connection, const std::vector<RowChange>& changes)
{
    // One statement for the whole write: the tables' and row numbers' arrays as PostgreSQL writes them (catalog
    // names, quoted; numbers).
    std::string tables;
    std::string rowids;
    std::set<std::pair<std::string, std::int64_t>> seen;
    for (const auto& change : changes) {
        const TableDef* table = m_catalog.table(change.table);
        if (!table || !table->synced || !seen.insert({change.table, change.rowid}).second)
            continue;
        tables += (tables.empty() ? "" : ",") + quoted(change.table);
        rowids += (rowids.empty() ? "" : ",") + std::to_string(change.rowid);
    }
    if (seen.empty())
        return;
    Statement add = connection.prepare(
        "INSERT INTO qs_noted (tbl, rid) SELECT t, r FROM unnest(?1::text[], ?2::bigint[]) AS n (t, r)");
    add.bind(1, "{" + tables + "}").bind(2, "{" + rowids + "}");
    add.run();
    connection.afterCommit([this] { wakeTaker(); });
}

void OpLog::wakeTaker()
{
    {
        std::lock_guard lock(m_takerLock);
        if (m_stopping)
            return;
        m_takeDue = true;
        if (!m_taker.joinable())
            m_taker = std::thread([this] { takeInLoop(); });
    }
    m_takerWanted.notify_one();
}

void OpLog::takeInLoop()
{
    std::unique_lock lock(m_takerLock);
    for (;;) {
        m_takerWanted.wait(lock, [this] { return m_takeDue || m_stopping; });
        if (m_stopping)
            return;
        m_takeDue = false;
        lock.unlock();
        try {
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

bool OpLog::catchUp(std::optional<std::chrono::milliseconds> longest)
{
    if (!m_deferred)
        return true;
    // Only the rows noted before the call: rows noted meanwhile belong to later readers.
    const auto last = m_database.read([](Connection& connection) {
        const auto value = connection.scalar("SELECT MAX(rowid) FROM qs_noted");
        return value && std::holds_alternative<std::int64_t>(*value) ? std::get<std::int64_t>(*value) : 0;
    });
    const auto until = std::chrono::steady_clock::now() + longest.value_or(std::chrono::milliseconds::zero());
    while (last > 0 && takeInNoted(last)) {
        if (longest && std::chrono::steady_clock::now() >= until)
            return false;
    }
    return true;
}

bool OpLog::takeInNoted(std::int64_t upTo)
{
    const bool any = m_database.read([upTo](Connection& connection) {
        Statement first = connection.prepare("SELECT 1 FROM qs_noted WHERE rowid <= ?1 LIMIT 1");
        first.bind(1, upTo);
        return first.step();
    });
    if (!any)
        return false;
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
        while (next.step())
            noted.push_back({next.integer(0), next.text(1), next.integer(2)});
        taken = !noted.empty();
        std::sort(noted.begin(), noted.end(), [](const Noted& a, const Noted& b) { return a.order < b.order; });
        Pending pending;
        std::set<std::pair<std::string, std::int64_t>> seen;
        for (const auto& row : noted) {
            const TableDef* table = m_catalog.table(row.table);
            if (!table || !table->synced || !seen.insert({row.table, row.rowid}).second)
                continue;
            syncRow(connection, *table, row.rowid, 0, pending);
        }
        writePending(connection, pending);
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

std::optional<OpLog::Values> OpLog::loadRow(Connection& connection, const TableDef& table, const std::string& where,
    const SqlValue& key, std::string* json, std::int64_t* rowid, std::string* redacted) const
{
    const auto& hidden = Policy::payColumns(table.name);
    const SqlDialect dialect = connection.dialect();
    Statement statement = connection.prepare("SELECT " + columnList(table) + ", " + jsonObjectSql(dialect, table)
        + ", rowid, " + (hidden.empty() ? std::string("NULL") : jsonObjectSql(dialect, table, hidden)) + " FROM "
        + quoted(table.name) + " WHERE " + where + " = ?1 LIMIT 1");
    statement.bind(1, key);
    if (!statement.step())
        return std::nullopt;
    Values values;
    const int count = int(table.columns.size());
    for (int i = 0; i < count; ++i) {
        values[table.columns[std::size_t(i)].name]
            = statement.isNull(i) ? std::nullopt : std::optional<std::string>(statement.text(i));
    }
    if (json)
        *json = statement.text(count);
    if (rowid)
        *rowid = statement.integer(count + 1);
    if (redacted)
        *redacted = statement.isNull(count + 2) ? std::string() : statement.text(count + 2);
    return values;
}

void OpLog::syncRow(Connection& connection, const TableDef& table, std::int64_t rowid, int depth, Pending& pending)
{
    std::string json;
    std::string redacted; // without the pay columns, for the buckets of staff who do not see pay
    const auto row = loadRow(connection, table, "rowid", SqlValue(rowid), &json, nullptr, &redacted);

    std::map<std::string, std::string> before; // bucket -> data
    std::map<std::string, std::int64_t> beforeCrc; // bucket -> checksum
    std::string rowId;
    {
        Statement live = connection.prepare(
            "SELECT bucket, data, row_id, crc FROM qs_row WHERE tbl = ?1 AND rid = ?2 AND data IS NOT NULL");
        live.bind(1, table.name).bind(2, rowid);
        while (live.step()) {
            before[live.text(0)] = live.text(1);
            beforeCrc[live.text(0)] = live.integer(3);
            rowId = live.text(2);
        }
    }
    const std::set<std::string> after = row ? bucketsOf(connection, table, *row) : std::set<std::string> {};
    if (row)
        rowId = row->at("id").value_or(std::string());
    if (before.empty() && after.empty())
        return;

    const std::int64_t op = nextOp(connection, pending);
    for (const auto& bucket : after) {
        const std::string& data
            = !redacted.empty() && bucket.compare(0, withoutPay.size(), withoutPay) == 0 ? redacted : json;
        const auto crc = std::int64_t(domain::rowChecksum(table.name, rowId, data));
        Statement put = connection.prepare(
            "INSERT INTO qs_row (bucket, tbl, row_id, rid, op_id, data, crc) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON "
            "CONFLICT (bucket, tbl, row_id) DO UPDATE SET rid = excluded.rid, op_id = excluded.op_id, data = "
            "excluded.data, crc = excluded.crc");
        put.bind(1, bucket).bind(2, table.name).bind(3, rowId).bind(4, rowid).bind(5, op).bind(6, data).bind(7, crc);
        put.run();
        auto& [count, sum] = pending.totals[bucket];
        const auto held = beforeCrc.find(bucket);
        count += held == beforeCrc.end() ? 1 : 0;
        sum += held == beforeCrc.end() ? crc : crc - held->second;
    }
    std::set<std::string> left;
    for (const auto& [bucket, data] : before) {
        if (after.count(bucket))
            continue;
        left.insert(bucket);
        Statement drop = connection.prepare(
            "UPDATE qs_row SET op_id = ?1, data = NULL, crc = 0 WHERE bucket = ?2 AND tbl = ?3 AND rid = ?4");
        drop.bind(1, op).bind(2, bucket).bind(3, table.name).bind(4, rowid);
        drop.run();
        auto& [count, sum] = pending.totals[bucket];
        count -= 1;
        sum -= beforeCrc.at(bucket);
    }
    if (depth >= maxDepth)
        return;

    // Rows reached through this one follow it.
    const bool moved = !left.empty() || before.size() != after.size();
    for (const auto& other : m_catalog.tables()) {
        if (!other.synced)
            continue;
        for (const auto& term : m_policy.termsOf(other.name)) {
            if (!(term.access & readAccess) || term.table != table.name)
                continue;
            if (term.kind == AccessTerm::Kind::via && moved && !rowId.empty()) {
                syncRowsWhere(connection, other, term.column, rowId, depth + 1, pending);
            } else if (term.kind == AccessTerm::Kind::referencedBy) {
                std::set<std::string> targets;
                if (row && (*row).count(term.targetColumn) && row->at(term.targetColumn))
                    targets.insert(*row->at(term.targetColumn));
                for (const auto& [bucket, data] : before) {
                    const QJsonObject old = QJsonDocument::fromJson(QByteArray::fromStdString(data)).object();
                    const QString target = old.value(QString::fromStdString(term.targetColumn)).toString();
                    if (!target.isEmpty())
                        targets.insert(target.toStdString());
                    break;
                }
                for (const auto& target : targets)
                    syncRowsWhere(connection, other, "id", target, depth + 1, pending);
            }
        }
    }
}

void OpLog::syncRowsWhere(Connection& connection, const TableDef& table, const std::string& column,
    const std::string& value, int depth, Pending& pending)
{
    std::vector<std::int64_t> rowids;
    Statement rows
        = connection.prepare("SELECT rowid FROM " + quoted(table.name) + " WHERE " + quoted(column) + " = ?1");
    rows.bind(1, value);
    while (rows.step())
        rowids.push_back(rows.integer(0));
    // A deleted target still leaves its live entries to tombstone.
    if (column == "id" && rowids.empty()) {
        Statement gone
            = connection.prepare("SELECT DISTINCT rid FROM qs_row WHERE tbl = ?1 AND row_id = ?2 AND data IS "
                                 "NOT NULL");
        gone.bind(1, table.name).bind(2, value);
        while (gone.step())
            rowids.push_back(gone.integer(0));
    }
    for (const auto rowid : rowids)
        syncRow(connection, table, rowid, depth, pending);
}

std::set<std::string> OpLog::bucketsOf(Connection& connection, const TableDef& table, const Values& row) const
{
    std::set<std::string> buckets;
    for (const auto& term : m_policy.termsOf(table.name)) {
        if (term.access & readAccess)
            reach(connection, term, table, row, buckets);
    }
    return buckets;
}

void OpLog::reach(Connection& connection, const AccessTerm& term, const TableDef& /*table*/, const Values& row,
    std::set<std::string>& buckets) const
{
    const auto valueOf = [&row](const std::string& column) -> std::optional<std::string> {
        const auto found = row.find(column);
        return found == row.end() ? std::nullopt : found->second;
    };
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
        if (const auto value = valueOf(term.column); value && !value->empty())
            buckets.insert(prefixFor(term.kind) + *value);
        return;
    case AccessTerm::Kind::staffSomewhere:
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
        const TableDef* target = m_catalog.table(term.table);
        const auto key = valueOf(term.column);
        if (!target || !key)
            return;
        if (const auto linked = loadRow(connection, *target, "\"id\"", SqlValue(*key)))
            reach(connection, *term.inner, *target, *linked, buckets);
        return;
    }
    case AccessTerm::Kind::referencedBy: {
        const TableDef* source = m_catalog.table(term.table);
        const auto id = valueOf("id");
        if (!source || !id)
            return;
        Statement rows = connection.prepare(
            "SELECT rowid FROM " + quoted(source->name) + " WHERE " + quoted(term.targetColumn) + " = ?1");
        rows.bind(1, *id);
        std::vector<std::int64_t> rowids;
        while (rows.step())
            rowids.push_back(rows.integer(0));
        for (const auto rowid : rowids) {
            if (const auto linked = loadRow(connection, *source, "rowid", SqlValue(rowid)))
                reach(connection, *term.inner, *source, *linked, buckets);
        }
        return;
    }
    }
}

std::set<std::string> OpLog::entitlement(Connection& connection, const AccessContext& context) const
{
    std::set<std::string> buckets;
    if (context.uid.empty())
        return buckets;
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
    for (const auto& school : context.staffSchools) {
        if (!context.paySchools.count(school))
            buckets.insert(std::string(withoutPay) + school);
    }
    for (const auto& [school, roles] : context.schoolRoles) {
        for (const auto& role : roles)
            buckets.insert("role:" + role + ":" + school);
    }
    add("member:", context.memberSchools);
    add("student:", context.studentIds);
    add("person:", context.personIds);
    buckets.insert("user:" + context.uid);
    buckets.insert("global");
    if (!context.staffSchools.empty())
        buckets.insert("staff");
    return buckets;
}

void OpLog::onCommitted(std::function<void()> listener)
{
    std::lock_guard lock(m_listenerLock);
    m_committed = std::move(listener);
}

} // namespace quillora::backend
