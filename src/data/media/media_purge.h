#pragma once

#include <QCoro/QCoroTask>

namespace quillora::media {

class MediaStore;

// Deletes every cached file of `store` and, while the local database is ready, every row of media_cache and
// media_upload_queue. What is already in memory (read pictures) stays.
QCoro::Task<> purgeMediaLocally(MediaStore& store);

// Registers the purge "media cache", run on a store of its own over the same folder whenever the device's data
// changes hands. Once, at start-up, before the local database opens.
void registerMediaPurge();

} // namespace quillora::media
