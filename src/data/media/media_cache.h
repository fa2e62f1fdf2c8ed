#pragma once

#include "core/async/completion.h"
#include "core/state/stream.h"
#include "data/media/media_ref.h"
#include "data/media/media_store.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quillora::session {
class BackendClient;
}

namespace quillora::media {

// Pictures of backend storage kept on the device: one file per object, downloaded the first time it is asked
// for and never again while the file exists, each stored object recorded in `media_cache` and announced on
// changes(). Without the local database the files still work; rows, touches, unpins and announcements are
// skipped. Everything runs on the UI thread's event loop.
class MediaCache {
public:
    MediaCache(std::shared_ptr<MediaStore> store, std::shared_ptr<session::BackendClient> client);

    // The local file when there is one (its entry touched, not awaited), else fetch(). None when the object
    // cannot be had.
    QCoro::Task<std::optional<QByteArray>> get(MediaRef ref);
    // Downloads the object and stores it; the callers that ask while a download of the key runs share it.
    // None on any failure (nothing is reported or remembered: the next call tries again).
    QCoro::Task<std::optional<QByteArray>> fetch(MediaRef ref);
    // Writes the file (a failure throws), records the row and announces the key.
    QCoro::Task<> put(MediaRef ref, QByteArray bytes, bool pinned = false);
    // The local file only: no download, no touch.
    QCoro::Task<std::optional<QByteArray>> peek(MediaRef ref);
    // Sets `pinned` to 0 on the key's rows.
    QCoro::Task<> unpin(QString cacheKey);

    // The cache key of every put that recorded its row.
    [[nodiscard]] state::Stream<QString> changes() const { return m_changes.stream(); }
    // No announcements from here on.
    void dispose() { m_disposed = true; }

    // The downloads under way (tests).
    int downloadsInFlight() const { return int(m_inFlight.size()); }

private:
    QCoro::Task<std::optional<QByteArray>> download(MediaRef ref);
    QCoro::Task<> touch(QString cacheKey);

    std::shared_ptr<MediaStore> m_store;
    std::shared_ptr<session::BackendClient> m_client;
    QHash<QString, async::Completion<std::optional<QByteArray>>> m_inFlight;
    // Completed downloads are numbered; per key, the number and outcome of its last one, so that a get whose file
    // read started before a download finished takes that download's outcome instead of downloading the key again.
    struct FinishedDownload {
        quint64 number = 0;
        bool stored = false;
    };
    quint64 m_downloadsDone = 0;
    QHash<QString, FinishedDownload> m_lastDownload;
    state::StreamController<QString> m_changes;
    bool m_disposed = false;
};

// Now in UTC as ISO-8601 text with milliseconds and "Z", the form of every local timestamp.
QString utcNowText();

} // namespace quillora::media
