/*
 * Serves media bytes from a file store, downloading what is missing and recording each stored file
 * in the media_cache table. Gets that miss the same key at the same time share one download
 * through m_inFlight. No lock guards the maps and counters, so calls must stay on one thread;
 * state may still change at every co_await.
 */
#include "data/media/media_cache.h"

#include "core/async/clock.h"
#include "core/async/run.h"
#include "core/session/backend_client.h"
#include "core/utils/uuid.h"
#include "data/local/power_sync_db.h"

using namespace Qt::StringLiterals;

namespace quillora::media {

QString utcNowText()
{
    return async::clock().now().toUTC().toString(Qt::ISODateWithMs);
}

MediaCache::MediaCache(std::shared_ptr<MediaStore> store, std::shared_ptr<session::BackendClient> client)
    : m_store(std::move(store))
    , m_client(std::move(client))
{
}

QCoro::Task<std::optional<QByteArray>> MediaCache::get(MediaRef ref)
{
    const QString key = ref.cacheKey();
    // Taken before the read suspends, so that a download finishing meanwhile can be recognised: if
    // this is 4 and the key's last download has number 5, it ended during the read.
    const quint64 asked = m_downloadsDone;
    std::optional<QByteArray> bytes = co_await m_store->read(key);
    if (const FinishedDownload last = m_lastDownload.value(key);
        !bytes && !m_inFlight.contains(key) && last.number > asked) {
        // A download of the key finished while the file was being read: it is there now, or it failed for this
        // get as for those that waited on it (the next get tries again).
        if (!last.stored)
            co_return std::nullopt;
        bytes = co_await m_store->read(key);
    }
    if (bytes) {
        // Not awaited, so the bytes do not wait for the database update.
        async::run(touch(key), u"media cache touch"_s);
        co_return bytes;
    }
    co_return co_await fetch(std::move(ref));
}

QCoro::Task<std::optional<QByteArray>> MediaCache::fetch(MediaRef ref)
{
    const QString key = ref.cacheKey();
    if (const auto running = m_inFlight.constFind(key); running != m_inFlight.constEnd()) {
        // Copied before waiting, because the iterator does not survive the removal of the entry by
        // the get that downloads.
        const auto shared = *running;
        co_return co_await shared;
    }
    const async::Completion<std::optional<QByteArray>> shared;
    // No suspension lies between the lookup and this insert, so two gets cannot both start a
    // download of the key.
    m_inFlight.insert(key, shared);
    std::optional<QByteArray> bytes = co_await download(std::move(ref));
    // download() turns its exceptions into an empty result, so the entry is removed after a
    // failure too. The entry goes and the outcome is recorded before the waiters are resolved, so
    // code they resume sees the finished state.
    m_inFlight.remove(key);
    m_lastDownload.insert(key, {++m_downloadsDone, bytes.has_value()});
    shared.resolve(bytes);
    co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> MediaCache::download(MediaRef ref)
{
    try {
        if (!m_client)
            co_return std::nullopt;
        const session::StorageBucket bucket = m_client->storage(ref.bucket);
        QByteArray bytes = co_await bucket.download(ref.objectPath);
        // Awaited inside the try: the bytes are returned only after the file write has succeeded.
        // `bytes` is passed as a copy because it is still needed for the result.
        co_await put(std::move(ref), bytes, false);
        co_return bytes;
    } catch (...) {
        // No connection, no such object, no right to it, a file or database error: the caller shows its
        // placeholder, and the next get tries again.
        co_return std::nullopt;
    }
}

QCoro::Task<> MediaCache::put(MediaRef ref, QByteArray bytes, bool pinned)
{
    const QString key = ref.cacheKey();
    // The file is written before the row, so a failed write leaves no new row behind.
    const qint64 written = co_await m_store->write(key, std::move(bytes));
    // Until the database is ready the file alone is kept, with no row and no change notice.
    if (!local::powerSyncReady)
        co_return;
    const QString now = utcNowText();
    co_await local::powerSyncDb->execute(
        u"INSERT OR REPLACE INTO media_cache (id, cache_key, bucket, object_path, school_id, kind, bytes, fetched_at, "
        "last_used_at, pinned) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        local::makeParams(utils::newUuid(), key, ref.bucket, ref.objectPath, ref.schoolId, mediaKindName(ref.kind),
            written, now, now, pinned ? 1 : 0));
    // Checked after the awaits, since the cache may have been disposed of while they were pending.
    if (!m_disposed)
        m_changes.add(key);
}

// Looks only in the store: a miss starts no download, and a hit leaves last_used_at as it was.
QCoro::Task<std::optional<QByteArray>> MediaCache::peek(MediaRef ref)
{
    co_return co_await m_store->read(ref.cacheKey());
}

QCoro::Task<> MediaCache::touch(QString cacheKey)
{
    if (!local::powerSyncReady)
        co_return;
    co_await local::powerSyncDb->execute(
        u"UPDATE media_cache SET last_used_at = ? WHERE cache_key = ?"_s, local::makeParams(utcNowText(), cacheKey));
}

// Clears only the flag; the file and its row stay.
QCoro::Task<> MediaCache::unpin(QString cacheKey)
{
    if (!local::powerSyncReady)
        co_return;
    co_await local::powerSyncDb->execute(
        u"UPDATE media_cache SET pinned = 0 WHERE cache_key = ?"_s, local::makeParams(cacheKey));
}

} // namespace quillora::media
