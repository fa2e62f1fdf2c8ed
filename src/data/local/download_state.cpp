#include "data/local/download_state.h"

#include "data/local/database.h"

#include "quillora_domain/sync/row_checksum.h"

using namespace Qt::StringLiterals;

namespace quillora::local {

namespace {

qint64 checksumOf(const DownloadChange& change)
{
    const QByteArray table = change.table.toUtf8();
    const QByteArray id = change.id.toUtf8();
    const QByteArray data = change.data.toUtf8();
    const auto view = [](const QByteArray& bytes) { return std::string_view(bytes.constData(), bytes.size()); };
    return qint64(domain::rowChecksum(view(table), view(id), view(data)));
}

void dropBucket(ApplierContext& context, const QString& name)
{
    context.execute(u"INSERT INTO qs_touched (tbl, row_id) SELECT tbl, row_id FROM qs_row WHERE bucket = ?"_s, {name});
    context.execute(u"DELETE FROM qs_row WHERE bucket = ?"_s, {name});
    context.execute(u"DELETE FROM qs_bucket WHERE name = ?"_s, {name});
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
    co_await m_database.applierTransaction([](ApplierContext& context) {
        context.execute(u"CREATE TABLE IF NOT EXISTS qs_bucket (name TEXT PRIMARY KEY, cursor INTEGER NOT NULL)"_s);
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
        // Keyed by row first, so a row's entries in every bucket sit together; the bucket index grows at its end.
        context.execute(u"CREATE TABLE IF NOT EXISTS qs_row (bucket TEXT NOT NULL, tbl TEXT NOT NULL, row_id TEXT NOT "
                        "NULL, op_id INTEGER NOT NULL, data TEXT, crc INTEGER, PRIMARY KEY (tbl, row_id, bucket))"_s);
        context.execute(u"CREATE INDEX IF NOT EXISTS qs_row_by_bucket ON qs_row (bucket)"_s);
        // Rows to rebuild at the next publish; a row may be listed more than once.
        context.execute(u"CREATE TABLE IF NOT EXISTS qs_touched (tbl TEXT NOT NULL, row_id TEXT NOT NULL)"_s);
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

QCoro::Task<std::vector<BucketMismatch>> DownloadState::store(DownloadAnswer answer)
{
    // The answer stays in this frame while the transaction runs, so the work reads it in place.
    auto storeAnswer = [&answer](ApplierContext& context) {
        for (const auto& name : answer.droppedBuckets)
            dropBucket(context, name);
        for (const auto& change : answer.changes) {
            if (change.kind == DownloadChange::Kind::put) {
                context.execute(u"INSERT OR REPLACE INTO qs_row (bucket, tbl, row_id, op_id, data, crc) VALUES (?, ?, "
                                "?, ?, ?, ?)"_s,
                    {change.bucket, change.table, change.id, change.opId, change.data, checksumOf(change)});
            } else {
                context.execute(u"DELETE FROM qs_row WHERE bucket = ? AND tbl = ? AND row_id = ?"_s,
                    {change.bucket, change.table, change.id});
            }
            context.execute(u"INSERT INTO qs_touched (tbl, row_id) VALUES (?, ?)"_s, {change.table, change.id});
        }
        std::vector<BucketMismatch> mismatches;
        for (const auto& bucket : answer.buckets) {
            context.execute(
                u"INSERT OR REPLACE INTO qs_bucket (name, cursor) VALUES (?, ?)"_s, {bucket.name, answer.cursor});
            if (!answer.complete || !bucket.count)
                continue;
            const Row held = context
                                 .execute(u"SELECT COUNT(*) AS n, COALESCE(SUM(crc), 0) & 4294967295 AS c FROM qs_row "
                                          "WHERE bucket = ?"_s,
                                     {bucket.name})
                                 .front();
            const bool countDiffers = held[u"n"].toLongLong() != *bucket.count;
            const bool sumDiffers = bucket.checksum && held[u"c"].toLongLong() != *bucket.checksum;
            if (countDiffers || sumDiffers) {
                dropBucket(context, bucket.name);
                mismatches.push_back({bucket.name, countDiffers});
            }
        }
        return mismatches;
    };
    std::vector<BucketMismatch> mismatches = co_await m_database.applierTransaction(std::move(storeAnswer));
    co_return mismatches;
}

QCoro::Task<bool> DownloadState::publish()
{
    const auto publishTouched = [](ApplierContext& context) {
        if (context.execute(u"SELECT COUNT(*) AS n FROM ps_crud"_s).front()[u"n"].toLongLong() > 0)
            return false;
        const auto rows = context.execute(
            u"SELECT t.tbl AS tbl, t.row_id AS row_id, (SELECT r.data FROM qs_row r WHERE r.tbl = t.tbl AND r.row_id "
            "= t.row_id ORDER BY r.op_id DESC LIMIT 1) AS data FROM (SELECT DISTINCT tbl, row_id FROM qs_touched) t"_s);
        for (const auto& row : rows) {
            const QString table = row[u"tbl"].toString();
            const QString id = row[u"row_id"].toString();
            const QVariant data = row[u"data"];
            if (data.isNull())
                context.remove(table, id);
            else
                context.put(table, id, data.toString().toUtf8());
        }
        context.execute(u"DELETE FROM qs_touched"_s);
        return true;
    };
    const bool published = co_await m_database.applierTransaction(publishTouched);
    co_return published;
}

QCoro::Task<> DownloadState::touch(std::vector<std::pair<QString, QString>> rows)
{
    auto touchRows = [rows = std::move(rows)](ApplierContext& context) {
        for (const auto& [table, id] : rows)
            context.execute(u"INSERT INTO qs_touched (tbl, row_id) VALUES (?, ?)"_s, {table, id});
    };
    co_await m_database.applierTransaction(std::move(touchRows));
}

} // namespace quillora::local
