#pragma once

#include "core/async/run_task.h"
#include "data/local/row.h"
#include "data/media/media_ref.h"

#include "support/fake_backend.h"

#include <QObject>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <memory>

namespace quillora::session {
class BackendClient;
}

namespace quillora::media::testing {

// A local database in a temporary folder, installed as powerSyncDb and marked ready; a media folder beside it;
// a fake backend and a client of it. Everything is undone when the fixture goes.
struct MediaFixture {
    MediaFixture();
    ~MediaFixture();

    QString mediaFolder() const { return dir.filePath(QStringLiteral("media")); }
    local::ResultSet rows(const QString& sql, const local::Params& params = {}) const;
    // Signs the client in against the fake backend, which answers every token request with a session whose
    // access token is `token-<n>` (n counting from 1).
    void signIn();

    QTemporaryDir dir;
    FakeBackend backend;
    std::shared_ptr<session::BackendClient> client;
    int sessionsIssued = 0;
};

// The object path of a photo in "student-photos": "school-1/<name>".
MediaRef photo(const QString& name, MediaKind kind = MediaKind::full);

// The fake backend's path of a stored object (upload: "/storage/v1/object/...", download: ".../authenticated/...").
QByteArray uploadPath(const MediaRef& ref);
QByteArray downloadPath(const MediaRef& ref);

template <typename T> T run(QCoro::Task<T>&& task)
{
    return quillora::async::runTask(std::move(task));
}

} // namespace quillora::media::testing

QObject* createMediaCacheTest();
QObject* createMediaUploadQueueTest();
QObject* createImageProcessingTest();
