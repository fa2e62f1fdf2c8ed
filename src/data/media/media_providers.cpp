/*
 * Builds the media store, the cache over it and the upload queue over that cache, and keeps
 * picture values in step with what the cache stores. The watched providers chain the three
 * together, so an upload peeks in the same cache that picture values read from. A picture value
 * subscribes to the cache's announcements first, then asks for its bytes.
 */
#include "data/media/media_providers.h"

#include "core/session/backend_client_provider.h"
#include "data/media/media_cache.h"
#include "data/media/media_store.h"
#include "data/media/media_upload_queue.h"

namespace quillora::media {

const state::Provider<std::shared_ptr<MediaStore>> mediaStoreProvider
    = state::provider<std::shared_ptr<MediaStore>>([](state::Ref&) { return createMediaStore(); }, state::keepAlive);

const state::Provider<std::shared_ptr<MediaCache>> mediaCacheProvider = state::provider<std::shared_ptr<MediaCache>>(
    [](state::Ref& ref) {
        auto cache
            = std::make_shared<MediaCache>(ref.watch(mediaStoreProvider), ref.watch(session::backendClientProvider));
        ref.onDispose([cache] { cache->dispose(); });
        return cache;
    },
    state::keepAlive);

const state::Family<state::AsyncValue<std::optional<QByteArray>>, MediaRef> mediaBytesProvider
    = state::family<MediaRef>(
        [](state::Ref& ref, const MediaRef& media) {
            const std::shared_ptr<MediaCache> cache = ref.watch(mediaCacheProvider);
            // The listener lives as long as this value: recomputing or disposing it drops the source.
            std::shared_ptr<state::LiveSource<QString>> changes = cache->changes().release();
            // The subscription comes before the get below, so a put recorded while the bytes are
            // being read still invalidates this value. The cache key leaves out the kind, so one
            // put refreshes both the full and the thumb value of a path.
            changes->start(
                [self = ref, key = media.cacheKey()](const QString& changed) {
                    if (changed == key)
                        self.invalidateSelf();
                },
                [](std::exception_ptr) {});
            // The handler does nothing when it runs; its capture holds the listener after this
            // function returns.
            ref.onDispose([changes] {});
            return ref.task(cache->get(media));
        },
        state::keepAlive);

const state::Provider<std::shared_ptr<MediaUploadQueue>> mediaUploadQueueProvider
    = state::provider<std::shared_ptr<MediaUploadQueue>>(
        [](state::Ref& ref) {
            return std::make_shared<MediaUploadQueue>(
                ref.watch(session::backendClientProvider), ref.watch(mediaCacheProvider));
        },
        state::keepAlive);

} // namespace quillora::media
