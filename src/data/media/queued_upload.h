#pragma once

#include <QString>

namespace quillora::local {
class Row;
}

namespace quillora::media {

// The states of a `media_upload_queue` row, kept by name; "uploading" is drained like "pending".
enum class MediaUploadState { pending, uploading, failed, done };

// One due row of the upload queue.
struct QueuedUpload {
    QString id;
    QString bucket;
    QString objectPath;
    QString cacheKey;
    QString contentType;
    QString schoolId;
    int attempts = 0;

    // From a row read with every column; NULL text reads as "" (the content type as "image/jpeg"), NULL attempts
    // as 0.
    static QueuedUpload fromRow(const local::Row& row);
};

} // namespace quillora::media
