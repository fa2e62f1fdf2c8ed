#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace quillora::app {

// The media cache's folder: "media" in the application support folder, beside the local database.
QString mediaCacheFolder();

// Deletes every entry of the media folder (the folder itself stays; an entry that cannot be deleted stays
// too) and, while the local database is ready, the rows of media_cache and media_upload_queue.
QCoro::Task<> purgeMediaLocally();

// Registers the purge "media cache" with the purges run when the device's data changes hands. Once, at
// start-up, before the local database opens.
void registerMediaPurge();

} // namespace quillora::app
