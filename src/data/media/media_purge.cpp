/*
 * Empties the picture files and then the rows that describe them, and offers this as a local
 * purge. Without a ready database the files still go.
 */
#include "data/media/media_purge.h"

#include "data/local/power_sync_db.h"
#include "data/media/media_store.h"
#include "data/sync/local_ownership.h"

using namespace Qt::StringLiterals;

namespace quillora::media {

QCoro::Task<> purgeMediaLocally(MediaStore& store)
{
    co_await store.deleteAll();
    if (local::powerSyncReady) {
        co_await local::powerSyncDb->execute(u"DELETE FROM media_cache"_s);
        co_await local::powerSyncDb->execute(u"DELETE FROM media_upload_queue"_s);
    }
}

void registerMediaPurge()
{
    sync::registerLocalPurge(u"media cache"_s, []() -> QCoro::Task<> {
        // Held in the coroutine's frame, because purgeMediaLocally takes the store by reference
        // across its awaits.
        const std::shared_ptr<MediaStore> store = createMediaStore();
        co_await purgeMediaLocally(*store);
    });
}

} // namespace quillora::media
