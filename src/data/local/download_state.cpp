#include "data/local/download_state.h"

#include "data/local/bound_row.h"
#include "data/local/database.h"

#include <QCryptographicHash>

#include <map>

using namespace Qt::StringLiterals;

namespace quillora::local {

namespace {

// Raised inside a first sync's work when its transaction was rolled back meanwhile.
struct FirstSyncEnded : DatabaseError {
    FirstSyncEnded()
        : DatabaseError(0, u"the first sync was abandoned"_s, {})
    {
    }
};

void dropBucket(ApplierContext& context, const QString& name)
{
    context.execute(u"INSERT INTO qs_touched (tbl, row_id) SELECT tbl, row_id FROM qs_row WHERE bucket = ?"_s, {name});
    context.execute(u"DELETE FROM qs_row WHERE bucket = ?"_s, {name});
    context.execute(u"DELETE FROM qs_bucket WHERE name = ?"_s, {name});
}

// The change of one bucket's count and checksum sum an answer makes.
struct TotalsChange {
    qint64 count = 0;
    qint64 checksum = 0;
};

// The checksum of the entry a bucket holds for a row, none when it holds none.
std::optional<qint64> heldChecksum(ApplierContext& context, const DownloadChange& change)
{
    const ResultSet held = context.execute(u"SELECT crc FROM qs_row WHERE tbl = ? AND row_id = ? AND bucket = ?"_s,
        {change.table, change.id, change.bucket});
    if (held.isEmpty())
        return std::nullopt;
    return held.front()[u"crc"].toLongLong();
}

// Keeps the bucket's entry for a put (with the row's text when staged, without when the app's table holds it).
// `values` is scratch space, reused from change to change.
void keepEntry(
    ApplierContext& context, const DownloadChange& change, bool staged, TotalsChange& totals, detail::BoundRow& values)
{
    values.clear();
    values.addText(change.bucket);
    values.addText(change.table);
    values.addText(change.id);
    values.addInteger(change.opId);
    if (staged)
        values.addUtf8(change.data);
    else
        values.addNull();
    values.addInteger(change.checksum);
    // Told by the connection's count of changed rows, not by RETURNING, which would give the insert a statement
    // journal.
    if (context.runKept(u"INSERT INTO qs_row (bucket, tbl, row_id, op_id, data, crc) VALUES (?, ?, ?, ?, ?, ?) ON "
                        "CONFLICT DO NOTHING"_s,
            values)
        > 0) {
        ++totals.count;
        totals.checksum += change.checksum;
        return;
    }
    totals.checksum += change.checksum - heldChecksum(context, change).value_or(0);
    context.execute(u"UPDATE qs_row SET op_id = ?, data = ?, crc = ? WHERE tbl = ? AND row_id = ? AND bucket = ?"_s,
        {change.opId, staged ? QVariant(QString::fromUtf8(change.data)) : QVariant(), change.checksum, change.table,
            change.id, change.bucket});
}

void dropEntry(ApplierContext& context, const DownloadChange& change, TotalsChange& totals)
{
    const auto held = heldChecksum(context, change);
    if (!held)
        return;
    --totals.count;
    totals.checksum -= *held;
    context.execute(
        u"DELETE FROM qs_row WHERE tbl = ? AND row_id = ? AND bucket = ?"_s, {change.table, change.id, change.bucket});
}

// The triggers that save the server's copy of a row, kept without data, before a local write changes it.
QStringList keepTriggerStatements(const Schema& schema)
{
    QStringList statements;
    for (const auto& table : schema.tables) {
        if (table.localOnly)
            continue;
        QStringList members {u"'id', OLD.id"_s};
        for (const auto& column : table.columns)
            members.append(u"'"_s + column.name + u"', OLD."_s + quoteIdentifier(column.name));
        const QString body = u" WHEN ps_crud_enabled() BEGIN UPDATE qs_row SET data = json_object("_s
            + members.join(u", "_s) + u") WHERE tbl = '"_s + table.name
            + u"' AND row_id = OLD.id AND data IS NULL; END"_s;
        for (const auto& kind : {u"update"_s, u"delete"_s}) {
            statements.append(u"CREATE TRIGGER "_s + quoteIdentifier(u"qs_keep_"_s + kind + u'_' + table.name)
                + u" BEFORE "_s + kind.toUpper() + u" ON "_s + quoteIdentifier(table.name) + body);
        }
    }
    return statements;
}

void dropKeepTriggers(ApplierContext& context)
{
    const auto existing = context.execute(
        u"SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'qs\\_keep\\_%' ESCAPE '\\'"_s);
    for (const auto& row : existing)
        context.execute(u"DROP TRIGGER "_s + quoteIdentifier(row[u"name"].toString()));
}

// Creates the keep triggers unless the ones of this schema are all there.
void alignKeepTriggers(ApplierContext& context, const Schema& schema)
{
    const QStringList statements = keepTriggerStatements(schema);
    const QString version = QString::fromLatin1(
        QCryptographicHash::hash(statements.join(u'\n').toUtf8(), QCryptographicHash::Sha1).toHex());
    const Row held = context
                         .execute(u"SELECT (SELECT value FROM qs_meta WHERE key = 'keep_triggers') AS v, (SELECT "
                                  "COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'qs\\_keep\\_%' "
                                  "ESCAPE '\\') AS n"_s)
                         .front();
    if (held[u"v"].toString() == version && held[u"n"].toLongLong() == statements.size())
        return;
    dropKeepTriggers(context);
    for (const auto& statement : statements)
        context.execute(statement);
    context.execute(u"INSERT OR REPLACE INTO qs_meta (key, value) VALUES ('keep_triggers', ?)"_s, {version});
}

// The rows each bucket holds, keyed by row first so that a row's entries in every bucket sit together, and kept
// in that key alone (no row id, no other index: a bucket's rows are looked for only when it is dropped, which
// is rare). A file with the earlier layout (a row id, its key and a bucket index: three copies of every entry)
// has its entries moved over as they are.
void keepRowsCompact(ApplierContext& context)
{
    const QString create
        = u"CREATE TABLE %1 (bucket TEXT NOT NULL, tbl TEXT NOT NULL, row_id TEXT NOT NULL, op_id "
          "INTEGER NOT NULL, data TEXT, crc INTEGER, PRIMARY KEY (tbl, row_id, bucket)) WITHOUT ROWID"_s;
    const ResultSet held = context.execute(u"SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'qs_row'"_s);
    if (held.isEmpty()) {
        context.execute(create.arg(u"qs_row"_s));
        return;
    }
    if (held.front()[u"sql"].toString().contains(u"WITHOUT ROWID"_s))
        return;
    // The keep triggers name the table: they go first and are made again once it is back.
    dropKeepTriggers(context);
    context.execute(create.arg(u"qs_row_compact"_s));
    context.execute(u"INSERT INTO qs_row_compact (bucket, tbl, row_id, op_id, data, crc) SELECT bucket, tbl, row_id, "
                    "op_id, data, crc FROM qs_row"_s);
    context.execute(u"DROP TABLE qs_row"_s);
    context.execute(u"ALTER TABLE qs_row_compact RENAME TO qs_row"_s);
}

} // namespace

DownloadState::DownloadState(Database& database)
    : m_database(database)
{
}

const QStringList& DownloadState::tables()
{
    static const QStringList names = {u"qs_bucket"_s, u"qs_row"_s, u"qs_touched"_s};
    return names;
}

QCoro::Task<> DownloadState::setUp()
{
    const Schema& schema = m_database.schema();
    co_await m_database.applierTransaction([&schema](ApplierContext& context) {
        context.execute(u"CREATE TABLE IF NOT EXISTS qs_bucket (name TEXT PRIMARY KEY, cursor INTEGER NOT NULL, "
                        "count INTEGER NOT NULL DEFAULT 0, crc INTEGER NOT NULL DEFAULT 0)"_s);
        context.execute(u"CREATE TABLE IF NOT EXISTS qs_meta (key TEXT PRIMARY KEY, value TEXT)"_s);
        // A file from before checksums, or with the earlier layout, fetches its downloaded state again.
        const bool earlierLayout
            = context
                  .execute(u"SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE name = 'qs_row_by_row') OR (EXISTS "
                           "(SELECT 1 FROM pragma_table_info('qs_row')) AND NOT EXISTS (SELECT 1 FROM "
                           "pragma_table_info('qs_row') WHERE name = 'crc')) AS n"_s)
                  .front()[u"n"]
                  .toInt()
            != 0;
        if (earlierLayout) {
            context.execute(u"DROP TABLE qs_row"_s);
            context.execute(u"DROP TABLE IF EXISTS qs_touched"_s);
            context.execute(u"DELETE FROM qs_bucket"_s);
        }
        keepRowsCompact(context);
        // Rows to rebuild at the next publish; a row may be listed more than once.
        context.execute(u"CREATE TABLE IF NOT EXISTS qs_touched (tbl TEXT NOT NULL, row_id TEXT NOT NULL)"_s);
        // Bucket totals from before they were kept: summed once from the rows held.
        if (context.execute(u"SELECT 1 FROM pragma_table_info('qs_bucket') WHERE name = 'count'"_s).isEmpty()) {
            context.execute(u"ALTER TABLE qs_bucket ADD COLUMN count INTEGER NOT NULL DEFAULT 0"_s);
            context.execute(u"ALTER TABLE qs_bucket ADD COLUMN crc INTEGER NOT NULL DEFAULT 0"_s);
            context.execute(u"UPDATE qs_bucket SET count = (SELECT COUNT(*) FROM qs_row WHERE bucket = name), crc = "
                            "(SELECT COALESCE(SUM(crc), 0) FROM qs_row WHERE bucket = name) & 4294967295"_s);
        }
        alignKeepTriggers(context, schema);
    });
}

QCoro::Task<QHash<QString, qint64>> DownloadState::cursors()
{
    const auto held = co_await m_database.getAll(u"SELECT name, cursor FROM qs_bucket"_s);
    QHash<QString, qint64> cursors;
    for (const auto& row : held)
        cursors.insert(row[u"name"].toString(), row[u"cursor"].toLongLong());
    co_return cursors;
}

QCoro::Task<> DownloadState::startFirstSync(const DownloadAnswer& answer)
{
    if (!answer.firstSyncAllowed || answer.changes.empty())
        co_return;
    QSet<QString> named;
    for (const auto& change : answer.changes)
        named.insert(change.bucket);
    const std::weak_ptr<int> life = m_life;
    const auto heldRows = co_await m_database.getAll(
        u"SELECT (SELECT COUNT(*) FROM ps_crud) AS queued, (SELECT group_concat(name, char(10)) FROM qs_bucket "
        "WHERE count > 0) AS held"_s);
    if (life.expired() || heldRows.front()[u"queued"].toLongLong() > 0)
        co_return;
    for (const auto& name : heldRows.front()[u"held"].toString().split(u'\n', Qt::SkipEmptyParts))
        named.remove(name);
    if (named.isEmpty())
        co_return;
    const auto gateKept = m_gate;
    auto gate = co_await gateKept->lock();
    if (life.expired())
        co_return;
    co_await m_database.holdApplierTransaction();
    if (life.expired())
        co_return;
    m_firstSync = std::move(gate);
    m_fresh = named;
}

QCoro::Task<> DownloadState::endFirstSync(bool commit)
{
    if (m_fresh.isEmpty())
        co_return;
    m_fresh.clear();
    // The gate outlives this state if the device closes while the transaction ends: the guard lets go of it last.
    const auto gateKept = m_gate;
    auto gate = std::move(m_firstSync);
    co_await m_database.endHeldTransaction(commit);
}

QCoro::Task<> DownloadState::abandon()
{
    co_await endFirstSync(false);
}

void DownloadState::abandonNow()
{
    m_fresh.clear();
    m_firstSync.release();
    m_database.abandonHeldTransaction();
}

QCoro::Task<std::vector<BucketMismatch>> DownloadState::store(DownloadAnswer answer)
{
    const std::weak_ptr<int> life = m_life;
    if (m_fresh.isEmpty())
        co_await startFirstSync(answer);
    if (life.expired())
        co_return {};
    struct Outcome {
        std::vector<BucketMismatch> mismatches;
        bool firstSyncDiffers = false;
    };
    // The answer stays in this frame while the transaction runs, so the work reads it in place.
    auto storeAnswer = [&answer, fresh = m_fresh](ApplierContext& context) {
        if (!fresh.isEmpty() && !context.inHeldTransaction())
            throw FirstSyncEnded();
        for (const auto& name : answer.droppedBuckets)
            dropBucket(context, name);
        std::map<QString, TotalsChange> totals;
        detail::BoundRow values;
        for (const auto& change : answer.changes) {
            TotalsChange& bucketTotals = totals[change.bucket];
            const bool put = change.kind == DownloadChange::Kind::put;
            if (put && fresh.contains(change.bucket)) {
                context.put(change.table, change.id, change.data);
                keepEntry(context, change, false, bucketTotals, values);
                continue;
            }
            if (put) {
                // Kept as the service wrote it: the checksum is of that text.
                keepEntry(context, change, true, bucketTotals, values);
            } else {
                dropEntry(context, change, bucketTotals);
            }
            context.execute(u"INSERT INTO qs_touched (tbl, row_id) VALUES (?, ?)"_s, {change.table, change.id});
        }
        Outcome outcome;
        for (const auto& bucket : answer.buckets) {
            const TotalsChange change = totals.count(bucket.name) ? totals[bucket.name] : TotalsChange {};
            context.execute(u"INSERT INTO qs_bucket (name, cursor, count, crc) VALUES (?, ?, ?, ? & 4294967295) ON "
                            "CONFLICT (name) DO UPDATE SET cursor = excluded.cursor, count = count + excluded.count, "
                            "crc = (crc + excluded.crc) & 4294967295"_s,
                {bucket.name, answer.cursor, change.count, change.checksum});
            if (!answer.complete || !bucket.count)
                continue;
            const Row held
                = context.execute(u"SELECT count AS n, crc AS c FROM qs_bucket WHERE name = ?"_s, {bucket.name})
                      .front();
            const bool countDiffers = held[u"n"].toLongLong() != *bucket.count;
            const bool sumDiffers = bucket.checksum && held[u"c"].toLongLong() != *bucket.checksum;
            if (!countDiffers && !sumDiffers)
                continue;
            outcome.mismatches.push_back({bucket.name, countDiffers});
            if (fresh.contains(bucket.name))
                outcome.firstSyncDiffers = true;
            else
                dropBucket(context, bucket.name);
        }
        return outcome;
    };
    Outcome outcome = co_await m_database.applierTransaction(std::move(storeAnswer));
    if (life.expired())
        co_return std::move(outcome.mismatches);
    // A first sync that differs from its summary leaves nothing: it is fetched again from the start.
    if (answer.complete)
        co_await endFirstSync(!outcome.firstSyncDiffers);
    co_return std::move(outcome.mismatches);
}

QCoro::Task<bool> DownloadState::publish()
{
    const std::weak_ptr<int> life = m_life;
    const auto gateKept = m_gate;
    auto gate = co_await gateKept->lock();
    if (life.expired())
        co_return false;
    const auto publishTouched = [](ApplierContext& context) {
        if (context.execute(u"SELECT COUNT(*) AS n FROM ps_crud"_s).front()[u"n"].toLongLong() > 0)
            return false;
        const auto rows = context.execute(
            u"SELECT t.tbl AS tbl, t.row_id AS row_id, (SELECT r.data FROM qs_row r WHERE r.tbl = t.tbl AND r.row_id "
            "= t.row_id ORDER BY r.op_id DESC LIMIT 1) AS data, EXISTS (SELECT 1 FROM qs_row r WHERE r.tbl = t.tbl "
            "AND r.row_id = t.row_id) AS held FROM (SELECT DISTINCT tbl, row_id FROM qs_touched) t"_s);
        for (const auto& row : rows) {
            const QString table = row[u"tbl"].toString();
            const QString id = row[u"row_id"].toString();
            const QVariant data = row[u"data"];
            if (row[u"held"].toInt() == 0)
                context.remove(table, id);
            else if (!data.isNull())
                context.put(table, id, QByteArrayView(data.toString().toUtf8()));
            // Else the app's table holds the server's version of the row already.
        }
        context.execute(u"DELETE FROM qs_touched"_s);
        return true;
    };
    const bool published = co_await m_database.applierTransaction(publishTouched);
    co_return published;
}

QCoro::Task<> DownloadState::touch(std::vector<std::pair<QString, QString>> rows)
{
    const std::weak_ptr<int> life = m_life;
    const auto gateKept = m_gate;
    auto gate = co_await gateKept->lock();
    if (life.expired())
        co_return;
    auto touchRows = [rows = std::move(rows)](ApplierContext& context) {
        for (const auto& [table, id] : rows)
            context.execute(u"INSERT INTO qs_touched (tbl, row_id) VALUES (?, ?)"_s, {table, id});
    };
    co_await m_database.applierTransaction(std::move(touchRows));
}

} // namespace quillora::local
