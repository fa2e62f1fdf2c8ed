#pragma once

#include "data/media/media_ref.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quillora::media {
class MediaCache;
class MediaStore;
class MediaUploadQueue;
} // namespace quillora::media

namespace quillora::students {

// Pupils' photos: prepared on the device, kept in the media cache (so they show at once and offline), queued for
// the storage bucket "student-photos" and recorded on the pupil's row, which sync carries to other devices.
class StudentPhotoRepository {
public:
    static inline const QString kBucket = QStringLiteral("student-photos");

    StudentPhotoRepository(std::shared_ptr<media::MediaCache> cache, std::shared_ptr<media::MediaUploadQueue> queue,
        std::shared_ptr<media::MediaStore> store);

    // Stores the picture as the pupil's photo and answers its path "<school>/<pupil>/<hash>.jpg" (the
    // thumbnail's ends ".t.jpg"): both JPEGs pinned in the cache, queued for upload (the upload starts and is not
    // awaited) and, while the local database is open, written to the pupil's row. Fails with the preparation's
    // errors (over 25 MiB, not a picture) before anything is stored.
    QCoro::Task<QString> setPhoto(QString schoolId, QByteArray bytes, QString studentId) const;

    // The reference of the picture of that kind; none when its path is none or empty (no fallback between kinds).
    static std::optional<media::MediaRef> refFor(const std::optional<QString>& photoPath, const QString& schoolId,
        const std::optional<QString>& thumbPath, media::MediaKind kind = media::MediaKind::thumb);

private:
    std::shared_ptr<media::MediaCache> m_cache;
    std::shared_ptr<media::MediaUploadQueue> m_queue;
    std::shared_ptr<media::MediaStore> m_store;
};

} // namespace quillora::students
