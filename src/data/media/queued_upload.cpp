/*
 * Turns a queue row into a QueuedUpload, column by column. Only a NULL content type gets the JPEG
 * default; an empty text is kept as it is.
 */
#include "data/media/queued_upload.h"

#include "data/local/row.h"

using namespace Qt::StringLiterals;

namespace quillora::media {

QueuedUpload QueuedUpload::fromRow(const local::Row& row)
{
    const QVariant contentType = row[u"content_type"];
    return QueuedUpload {
        .id = row[u"id"].toString(),
        .bucket = row[u"bucket"].toString(),
        .objectPath = row[u"object_path"].toString(),
        .cacheKey = row[u"cache_key"].toString(),
        .contentType = contentType.isNull() ? u"image/jpeg"_s : contentType.toString(),
        .schoolId = row[u"school_id"].toString(),
        .attempts = int(row[u"attempts"].toDouble()),
    };
}

} // namespace quillora::media
