/*
 * Turns a chosen picture into a full image and a thumbnail, keeps both in the cache, queues both
 * for upload and records their paths on the pupil's row. The bytes go to the cache while the queue
 * gets just references, so caching comes first. Reading works the other way: refFor rebuilds a
 * reference from a stored path.
 */
#include "features/students/data/student_photo_repository.h"

#include "core/async/run.h"
#include "data/local/power_sync_db.h"
#include "data/media/image_processing.h"
#include "data/media/media_cache.h"
#include "data/media/media_upload_queue.h"

using namespace Qt::StringLiterals;

namespace quillora::students {

StudentPhotoRepository::StudentPhotoRepository(std::shared_ptr<media::MediaCache> cache,
    std::shared_ptr<media::MediaUploadQueue> queue, std::shared_ptr<media::MediaStore> store)
    : m_cache(std::move(cache))
    , m_queue(std::move(queue))
    , m_store(std::move(store))
{
}

QCoro::Task<QString> StudentPhotoRepository::setPhoto(QString schoolId, QByteArray bytes, QString studentId) const
{
    const media::ProcessedImage image = co_await media::ImageProcessing::prepareAvatar(std::move(bytes));
    // The hash gives a different picture a different path: "s1/p7/ab" leads to "s1/p7/ab.jpg" and
    // "s1/p7/ab.t.jpg".
    const QString base = schoolId + u'/' + studentId + u'/' + image.hash;
    const media::MediaRef full {
        .bucket = kBucket, .objectPath = base + u".jpg"_s, .schoolId = schoolId, .kind = media::MediaKind::full};
    const media::MediaRef thumb {
        .bucket = kBucket, .objectPath = base + u".t.jpg"_s, .schoolId = schoolId, .kind = media::MediaKind::thumb};
    co_await m_cache->put(full, image.full, true);
    co_await m_cache->put(thumb, image.thumbnail, true);
    co_await m_queue->enqueue(studentId, full);
    co_await m_queue->enqueue(studentId, thumb);
    // Started after both entries are queued, so one run can take the pair.
    async::run(m_queue->drain(), u"student photo upload"_s);
    if (local::powerSyncReady) {
        const local::Params params {full.objectPath, thumb.objectPath, media::utcNowText(), studentId};
        // One statement sets both paths, so the row cannot pair a new picture with an old
        // thumbnail.
        co_await local::powerSyncDb->execute(
            u"UPDATE student SET photo_path = ?, photo_thumb_path = ?, photo_updated_at = ? WHERE id = ?"_s, params);
    }
    co_return full.objectPath;
}

std::optional<media::MediaRef> StudentPhotoRepository::refFor(const std::optional<QString>& photoPath,
    const QString& schoolId, const std::optional<QString>& thumbPath, media::MediaKind kind)
{
    // Any kind other than full reads the thumbnail path.
    const std::optional<QString>& path = kind == media::MediaKind::full ? photoPath : thumbPath;
    if (!path || path->isEmpty())
        return std::nullopt;
    return media::MediaRef {.bucket = kBucket, .objectPath = *path, .schoolId = schoolId, .kind = kind};
}

} // namespace quillora::students
