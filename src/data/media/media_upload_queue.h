#pragma once

#include "data/media/media_ref.h"
#include "data/media/queued_upload.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <memory>

namespace quillora::session {
class BackendClient;
}

namespace quillora::media {

class MediaCache;

// Storage uploads still to make, kept in the local-only table `media_upload_queue`; the bytes of each wait in
// the media cache. A drain uploads the due rows two at a time; a failure is retried after 5 s, 10 s, 20 s,
// 40 s and 80 s, the sixth marks the row failed, as does a refusal (401 or 403 after a refresh of the session)
// or bytes gone from the cache. The queue has no timer: rows wait for the next drain.
class MediaUploadQueue {
public:
    static constexpr int kMaxAttempts = 6;
    static constexpr int kBatchSize = 2;
    static constexpr int kDueLimit = 20;
    static constexpr std::chrono::seconds kFirstRetryDelay {5};

    MediaUploadQueue(std::shared_ptr<session::BackendClient> client, std::shared_ptr<MediaCache> cache);

    // Queues the object (its bytes already in the cache) for the student `entityId`; nothing while the local
    // database is not open.
    QCoro::Task<> enqueue(QString entityId, MediaRef ref);
    // Uploads the due rows (at most 20, oldest first, two at a time) and answers how many went up. 0 at once
    // while another drain runs or the database is not open. Upload failures are written to their rows; only
    // an error of the queue itself (the due query, the media folder) reaches the caller.
    QCoro::Task<int> drain();
    // The rows whose turn has come, oldest first, at most 20.
    QCoro::Task<QList<QueuedUpload>> due();

    bool isDraining() const { return m_running; }

private:
    // One upload's outcome, with the error of the queue itself that it met, if any.
    struct Attempt {
        bool uploaded = false;
        std::exception_ptr failure;
    };

    QCoro::Task<Attempt> attempt(QueuedUpload row);
    QCoro::Task<bool> upload(QueuedUpload row);
    QCoro::Task<> send(const QueuedUpload& row, const QByteArray& bytes);
    QCoro::Task<> retryOrFail(QueuedUpload row, QString error, bool terminal = false);
    QCoro::Task<> finish(QueuedUpload row, QString error);

    std::shared_ptr<session::BackendClient> m_client;
    std::shared_ptr<MediaCache> m_cache;
    bool m_running = false;
};

} // namespace quillora::media
