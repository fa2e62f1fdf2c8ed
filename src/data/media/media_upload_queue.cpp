/*
 * Records uploads as table rows and works through them in passes. drain() takes the due rows and
 * runs them in pairs through attempt(); upload() then reads the cached bytes, sends them and
 * writes the outcome to the row. An error while sending ends in the row, through retryOrFail()
 * and, when no try is left, finish(). An error from the cache read or from recording a failure
 * travels as an exception, which attempt() carries back to drain() as a value.
 */
#include "data/media/media_upload_queue.h"

#include "core/async/clock.h"
#include "core/async/error_sink.h"
#include "core/session/backend_client.h"
#include "core/session/backend_error.h"
#include "core/utils/uuid.h"
#include "data/local/power_sync_db.h"
#include "data/media/media_cache.h"

#include <QDebug>

#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace quillora::media {
namespace {

// Clears the running flag however the drain ends.
struct RunningFlag {
    explicit RunningFlag(bool& flag)
        : flag(flag)
    {
        flag = true;
    }
    ~RunningFlag() { flag = false; }
    bool& flag;
};

// A storage refusal of the caller's rights.
bool isRefusal(const session::StorageException& error)
{
    const int status = error.effectiveStatus();
    return status == 401 || status == 403;
}

} // namespace

MediaUploadQueue::MediaUploadQueue(std::shared_ptr<session::BackendClient> client, std::shared_ptr<MediaCache> cache)
    : m_client(std::move(client))
    , m_cache(std::move(cache))
{
}

QCoro::Task<> MediaUploadQueue::enqueue(QString entityId, MediaRef ref)
{
    if (!local::powerSyncReady)
        co_return;
    // One timestamp fills both next_attempt_at and created_at, so a new row is due at once.
    const QString now = utcNowText();
    co_await local::powerSyncDb->execute(
        u"INSERT INTO media_upload_queue (id, cache_key, bucket, object_path, content_type, school_id, "
        "entity_table, entity_id, state, attempts, next_attempt_at, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'pending', 0, ?, ?)"_s,
        local::makeParams(utils::newUuid(), ref.cacheKey(), ref.bucket, ref.objectPath, u"image/jpeg"_s, ref.schoolId,
            u"student"_s, entityId, now, now));
}

QCoro::Task<QList<QueuedUpload>> MediaUploadQueue::due()
{
    QList<QueuedUpload> rows;
    if (!local::powerSyncReady)
        co_return rows;
    // Times are compared as text, which works because next_attempt_at is written in the same UTC
    // form with milliseconds as the bound value. A NULL time counts as due.
    const local::ResultSet found = co_await local::powerSyncDb->getAll(
        u"SELECT * FROM media_upload_queue WHERE state IN ('pending','uploading') "
        "AND (next_attempt_at IS NULL OR next_attempt_at <= ?) ORDER BY created_at ASC LIMIT ?"_s,
        local::makeParams(utcNowText(), kDueLimit));
    rows.reserve(found.size());
    for (const local::Row& row : found)
        rows.append(QueuedUpload::fromRow(row));
    co_return rows;
}

QCoro::Task<int> MediaUploadQueue::drain()
{
    if (m_running || !local::powerSyncReady)
        co_return 0;
    // Nothing is awaited between the check of m_running and this line, so a second drain on the
    // same event loop cannot slip in between.
    const RunningFlag running(m_running);
    const QList<QueuedUpload> rows = co_await due();
    int uploaded = 0;
    // With five rows the pairs start at 0, 2 and 4, and the last row goes alone.
    for (qsizetype first = 0; first < rows.size(); first += kBatchSize) {
        // Both uploads of a batch run at once; each is awaited even when the other failed.
        QCoro::Task<Attempt> one = attempt(rows[first]);
        std::optional<QCoro::Task<Attempt>> two;
        if (first + 1 < rows.size())
            two.emplace(attempt(rows[first + 1]));
        // A QCoro task starts running when it is called, so both uploads are already under way
        // before this first await.
        const Attempt a = co_await one;
        Attempt b;
        if (two)
            b = co_await *two;
        uploaded += (a.uploaded ? 1 : 0) + (b.uploaded ? 1 : 0);
        // Rethrown only after both uploads have ended. A failure ends the pass: later rows wait
        // for another drain, and the caller gets the exception instead of the count. If both
        // failed, the first one's error is the one passed on.
        if (a.failure)
            std::rethrow_exception(a.failure);
        if (b.failure)
            std::rethrow_exception(b.failure);
    }
    co_return uploaded;
}

QCoro::Task<MediaUploadQueue::Attempt> MediaUploadQueue::attempt(QueuedUpload row)
{
    Attempt result;
    try {
        result.uploaded = co_await upload(std::move(row));
    } catch (...) {
        // Kept as a value so that drain() can still await the other upload of the pair before it
        // throws.
        result.failure = std::current_exception();
    }
    co_return result;
}

QCoro::Task<bool> MediaUploadQueue::upload(QueuedUpload row)
{
    // Named, not a temporary of the co_await expression: GCC 12 destroys those twice.
    MediaRef ref {.bucket = row.bucket, .objectPath = row.objectPath, .schoolId = row.schoolId};
    const std::optional<QByteArray> bytes = co_await m_cache->peek(std::move(ref));
    // A retry would find no bytes either, so the row goes straight to failed, whatever its number
    // of attempts.
    if (!bytes) {
        co_await finish(std::move(row), u"local bytes missing"_s);
        co_return false;
    }
    // C++ allows no co_await inside a catch handler, so the handlers only note the outcome here
    // and the row is updated after the try block.
    std::optional<QString> error;
    bool terminal = false;
    try {
        co_await send(row, *bytes);
        co_await local::powerSyncDb->execute(
            u"UPDATE media_upload_queue SET state = 'done' WHERE id = ?"_s, local::makeParams(row.id));
        co_await m_cache->unpin(row.cacheKey);
    } catch (const session::StorageException& refusal) {
        error = refusal.message();
        terminal = isRefusal(refusal);
    } catch (...) {
        error = async::describeException(std::current_exception());
    }
    if (!error)
        co_return true;
    co_await retryOrFail(std::move(row), *error, terminal);
    co_return false;
}

QCoro::Task<> MediaUploadQueue::send(const QueuedUpload& row, const QByteArray& bytes)
{
    // Thrown inside the try block of upload(), so a missing client uses up an attempt like any
    // failed send.
    if (!m_client)
        throw session::NetworkException(u"No backend client"_s);
    const session::StorageBucket bucket = m_client->storage(row.bucket);
    // With upsert, sending a row again replaces the object instead of failing because the path is
    // taken.
    const session::FileOptions options {.cacheControl = u"3600"_s, .contentType = row.contentType, .upsert = true};
    // Carries a 401 out of the handler, where the refresh could not be awaited. Other errors, a
    // 403 among them, go straight to upload().
    bool expired = false;
    try {
        co_await bucket.upload(row.objectPath, bytes, options);
    } catch (const session::StorageException& refusal) {
        if (refusal.effectiveStatus() != 401)
            throw;
        expired = true;
    }
    if (!expired)
        co_return;
    // A 401 is the session's, not the photo's: the student's row already names this path, so giving up here
    // would lose the picture. Refresh once and try again; only a second refusal counts.
    co_await m_client->auth().refreshSession();
    // An error from this second try reaches upload(), where a 401 or 403 is terminal and anything
    // else is retried.
    co_await bucket.upload(row.objectPath, bytes, options);
}

QCoro::Task<> MediaUploadQueue::retryOrFail(QueuedUpload row, QString error, bool terminal)
{
    const int next = row.attempts + 1;
    if (terminal || next >= kMaxAttempts) {
        co_await finish(std::move(row), std::move(error));
        co_return;
    }
    // row.attempts does not yet count this failure: at 0 the wait is 5 s * 1, at 4 it is 5 s * 16
    // = 80 s. At 5, next is 6 and the row has already been failed above, so the shift stays small.
    const auto delay = kFirstRetryDelay * (1 << row.attempts);
    const QString retryAt = async::clock().now().toUTC().addSecs(delay.count()).toString(Qt::ISODateWithMs);
    co_await local::powerSyncDb->execute(
        u"UPDATE media_upload_queue SET state = 'pending', attempts = ?, next_attempt_at = ?, last_error = ? "
        "WHERE id = ?"_s,
        local::makeParams(next, retryAt, error, row.id));
}

// Keeps the row with its last error; due() does not select the state "failed", so later drains
// pass it by.
QCoro::Task<> MediaUploadQueue::finish(QueuedUpload row, QString error)
{
    qDebug().noquote() << u"media upload failed permanently: %1 (%2)"_s.arg(row.objectPath, error);
    co_await local::powerSyncDb->execute(
        u"UPDATE media_upload_queue SET state = 'failed', attempts = ?, last_error = ? WHERE id = ?"_s,
        local::makeParams(row.attempts + 1, error, row.id));
}

} // namespace quillora::media
