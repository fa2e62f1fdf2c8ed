#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "data/media/media_ref.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace quillora::media {

class MediaCache;
class MediaStore;
class MediaUploadQueue;

// The one store of the run, over the media folder (kept).
extern const state::Provider<std::shared_ptr<MediaStore>> mediaStoreProvider;

// The one cache of the run, over mediaStoreProvider and the backend client (kept); disposed with the provider.
extern const state::Provider<std::shared_ptr<MediaCache>> mediaCacheProvider;

// The bytes of one object as MediaCache::get answers them (none when it cannot be had), by reference (kept).
// Read again whenever the cache stores the reference's cache key.
extern const state::Family<state::AsyncValue<std::optional<QByteArray>>, MediaRef> mediaBytesProvider;

// The one upload queue of the run, over the backend client and mediaCacheProvider (kept).
extern const state::Provider<std::shared_ptr<MediaUploadQueue>> mediaUploadQueueProvider;

} // namespace quillora::media
