// The media cache: one download for many simultaneous readers, the file named by the digest of "bucket/path" with
// its media_cache row, kinds and schools that share an entry, the change announcements that make watchers read
// again, the closed database, and the purge.
#include "media_fixture.h"

#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "data/local/power_sync_db.h"
#include "data/media/media_cache.h"
#include "data/media/media_providers.h"
#include "data/media/media_purge.h"
#include "data/media/media_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::media;
using namespace quillora::media::testing;

namespace {

// QCoro tasks start running when they are called, so all the gets are under way before the first
// one is awaited. Awaiting inside the first loop would run them one after another and prove
// nothing about sharing. The reference is taken by value, so the coroutine keeps its own copy; the
// cache must outlive the task.
QCoro::Task<QList<std::optional<QByteArray>>> getTogether(MediaCache& cache, MediaRef ref, int count)
{
    std::vector<QCoro::Task<std::optional<QByteArray>>> started;
    for (int i = 0; i < count; ++i)
        started.push_back(cache.get(ref));
    QList<std::optional<QByteArray>> results;
    for (auto& task : started)
        results.append(co_await task);
    co_return results;
}

// A file that cannot be opened gives empty bytes, just as an empty file does, so compare the
// result with content that is not empty.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestMediaCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each test function, so every test starts
    // with an empty folder, a new database and no recorded requests.
    void init()
    {
        m_fixture = std::make_unique<MediaFixture>();
        m_store = std::make_shared<FileMediaStore>(m_fixture->mediaFolder());
        m_cache = std::make_shared<MediaCache>(m_store, m_fixture->client);
    }
    void cleanup()
    {
        // Released in the reverse order of creation: the cache shares the store and the client,
        // and the fixture goes last because it removes the folder they work in.
        m_cache.reset();
        m_store.reset();
        m_fixture.reset();
    }

    void tenSimultaneousGetsShareOneDownload()
    {
        const MediaRef ref = photo(u"ada.jpg"_s);
        m_fixture->backend.on("GET", downloadPath(ref), [](const auto&) { return FakeBackend::Reply {200, "JPEG"}; });
        int announced = 0;
        // The listener is attached before the gets begin, so the announcement cannot slip past it.
        // It counts only this key.
        auto changes = m_cache->changes().release();
        changes->start([&](const QString& key) { announced += key == ref.cacheKey(); }, [](auto) {});

        const auto results = run(getTogether(*m_cache, ref, 10));
        QCOMPARE(results.size(), 10);
        for (const auto& bytes : results)
            QCOMPARE(bytes, std::optional<QByteArray>("JPEG"));
        QCOMPARE(m_fixture->backend.requestsTo(downloadPath(ref)).size(), 1);
        QCOMPARE(m_cache->downloadsInFlight(), 0);
        QCOMPARE(announced, 1);

        // The key is spelled out here instead of being taken from cacheKey(), so a change of its
        // format, which would orphan files already stored, fails the test.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash("student-photos/school-1/ada.jpg", QCryptographicHash::Sha256).toHex());
        QCOMPARE(QDir(m_fixture->mediaFolder()).entryList(QDir::Files), QStringList {digest});
        QCOMPARE(fileBytes(QDir(m_fixture->mediaFolder()).filePath(digest)), QByteArray("JPEG"));

        const auto rows = m_fixture->rows(u"SELECT * FROM media_cache"_s);
        QCOMPARE(rows.size(), 1);
        const local::Row& row = rows.first();
        QCOMPARE(row[u"cache_key"].toString(), u"student-photos/school-1/ada.jpg"_s);
        QCOMPARE(row[u"bucket"].toString(), u"student-photos"_s);
        QCOMPARE(row[u"object_path"].toString(), u"school-1/ada.jpg"_s);
        QCOMPARE(row[u"school_id"].toString(), u"school-1"_s);
        QCOMPARE(row[u"kind"].toString(), u"full"_s);
        // The length of "JPEG". These four bytes are no real picture, so the test also relies on
        // the cache storing a body without decoding it.
        QCOMPARE(row[u"bytes"].toLongLong(), 4);
        QCOMPARE(row[u"pinned"].toLongLong(), 0);
        // The times are compared as text below, which orders them correctly only while both
        // columns use the same UTC format.
        QVERIFY(row[u"fetched_at"].toString().endsWith(u'Z'));
        // Gets that waited on the download may mark the entry used a moment after it was fetched.
        QVERIFY(row[u"last_used_at"].toString() >= row[u"fetched_at"].toString());

        // From now on the file answers.
        QCOMPARE(run(m_cache->get(ref)), std::optional<QByteArray>("JPEG"));
        // Still the one request made for the ten gets: the eleventh get added none.
        QCOMPARE(m_fixture->backend.requestsTo(downloadPath(ref)).size(), 1);
    }

    void aFailedDownloadGivesNoneToAllAndIsTriedAgain()
    {
        const MediaRef ref = photo(u"gone.jpg"_s);
        m_fixture->backend.on("GET", downloadPath(ref), [](const auto&) {
            // The HTTP status is 400 while the body says 404. Readers get no value and no error.
            return FakeBackend::json(400, R"({"statusCode":"404","error":"not_found","message":"Object not found"})");
        });
        for (const auto& bytes : run(getTogether(*m_cache, ref, 3)))
            QCOMPARE(bytes, std::nullopt);
        QCOMPARE(run(m_cache->get(ref)), std::nullopt);
        // The three joint gets made one request and the later get made the second, so a failure is
        // shared by those waiting but not remembered.
        QCOMPARE(m_fixture->backend.requestsTo(downloadPath(ref)).size(), 2);
        QVERIFY(m_fixture->rows(u"SELECT id FROM media_cache"_s).isEmpty());
        QVERIFY(QDir(m_fixture->mediaFolder()).entryList(QDir::Files).isEmpty());
    }

    void referencesOfOneObjectShareTheEntry()
    {
        const MediaRef full = photo(u"ben.jpg"_s);
        const MediaRef thumb = photo(u"ben.jpg"_s, MediaKind::thumb);
        // Equality and hash ignore the school but equality does look at the kind. The cache key
        // ignores both, so full and thumb are different references to one entry.
        MediaRef otherSchool = full;
        otherSchool.schoolId = u"school-2"_s;
        QVERIFY(full == otherSchool);
        QCOMPARE(qHash(full), qHash(otherSchool));
        QVERIFY(!(full == thumb));

        // Stored through the thumb and read through the full reference, then the other way round.
        // The second put replaces "one" with "two" for both.
        run(m_cache->put(thumb, "one", true));
        QCOMPARE(run(m_cache->get(full)), std::optional<QByteArray>("one"));
        run(m_cache->put(full, "two"));
        QCOMPARE(run(m_cache->peek(thumb)), std::optional<QByteArray>("two"));
        QVERIFY(m_fixture->backend.requests.isEmpty());

        // Unpinning takes the cache key, not a reference, so it releases the entry whichever kind
        // it was pinned through.
        run(m_cache->unpin(full.cacheKey()));
        for (const auto& row : m_fixture->rows(u"SELECT pinned FROM media_cache"_s))
            QCOMPARE(row[u"pinned"].toLongLong(), 0);
    }

    void watchersReadAgainWhenTheirKeyIsStored()
    {
        // The scope builds its own cache from these two overrides. It shares the folder and the
        // client with m_cache but is a separate object.
        state::ProviderScope scope {{session::backendClientProvider.overrideWithValue(m_fixture->client),
            mediaStoreProvider.overrideWithValue(std::static_pointer_cast<MediaStore>(m_store))}};
        const MediaRef full = photo(u"cleo.jpg"_s);
        MediaRef sameInOtherSchool = full;
        sameInOtherSchool.schoolId = u"school-9"_s;
        QVERIFY(mediaBytesProvider(full) == mediaBytesProvider(sameInOtherSchool));
        const MediaRef thumb = photo(u"cleo.jpg"_s, MediaKind::thumb);
        // Written straight to the store, so the first read finds a file although no put has
        // announced it.
        run(m_store->write(full.cacheKey(), "old"));

        QObject watcher;
        std::optional<QByteArray> seenFull;
        std::optional<QByteArray> seenThumb;
        state::watch(scope, &watcher, mediaBytesProvider(full), [&](const auto& value) {
            if (value.hasValue())
                seenFull = value.value();
        });
        state::watch(scope, &watcher, mediaBytesProvider(thumb), [&](const auto& value) {
            if (value.hasValue())
                seenThumb = value.value();
        });
        // Values arrive through the event loop, hence the retrying comparison. Both watchers must
        // have seen "old" before the put, or a late first read could deliver "new" without any
        // announcement.
        QTRY_COMPARE(seenFull, std::optional<QByteArray>("old"));
        QTRY_COMPARE(seenThumb, std::optional<QByteArray>("old"));

        // The put goes through the scope's cache because that is the one the watched providers
        // listen to. Storing the thumb must wake the full watcher too, since they share a key.
        const auto cache = scope.read(mediaCacheProvider);
        run(cache->put(thumb, "new"));
        QTRY_COMPARE(seenFull, std::optional<QByteArray>("new"));
        QTRY_COMPARE(seenThumb, std::optional<QByteArray>("new"));
    }

    void withTheDatabaseClosedFilesStillWork()
    {
        // Only the ready flag is cleared. The database object stays installed, so the table can be
        // inspected once the flag is set again.
        local::powerSyncReady.resetForTesting();
        const MediaRef ref = photo(u"dan.jpg"_s);
        run(m_cache->put(ref, "bytes"));
        QCOMPARE(run(m_cache->get(ref)), std::optional<QByteArray>("bytes"));
        run(purgeMediaLocally(*m_store));
        QVERIFY(QDir(m_fixture->mediaFolder()).exists());
        QVERIFY(QDir(m_fixture->mediaFolder()).isEmpty());
        local::powerSyncReady.set();
        // The put made while the flag was clear left no row behind, and none was saved up for
        // later.
        QVERIFY(m_fixture->rows(u"SELECT id FROM media_cache"_s).isEmpty());
    }

    void thePurgeEmptiesTheFolderAndBothTables()
    {
        run(m_cache->put(photo(u"eve.jpg"_s), "bytes", true));
        // The purge must also remove nested folders that the cache never made, not just the files
        // it has rows for.
        QVERIFY(QDir(m_fixture->mediaFolder()).mkpath(u"stray/inner"_s));
        // Neither the pin on the cached picture nor the pending state of this row holds the purge
        // back.
        run(local::powerSyncDb->execute(u"INSERT INTO media_upload_queue (id, state) VALUES ('q1', 'pending')"_s));
        run(purgeMediaLocally(*m_store));
        QVERIFY(QDir(m_fixture->mediaFolder()).isEmpty());
        QVERIFY(m_fixture->rows(u"SELECT id FROM media_cache"_s).isEmpty());
        QVERIFY(m_fixture->rows(u"SELECT id FROM media_upload_queue"_s).isEmpty());

        // A missing folder is made again, empty.
        QVERIFY(QDir(m_fixture->mediaFolder()).removeRecursively());
        // A new store is made after the folder is gone, so the check covers its construction and
        // the purge together.
        FileMediaStore fresh(m_fixture->mediaFolder());
        run(purgeMediaLocally(fresh));
        QVERIFY(QDir(m_fixture->mediaFolder()).exists());
    }

private:
    // Declared in the order of creation, so that destruction in reverse also lets the cache go
    // before the store and the fixture.
    std::unique_ptr<MediaFixture> m_fixture;
    std::shared_ptr<FileMediaStore> m_store;
    std::shared_ptr<MediaCache> m_cache;
};

QObject* createMediaCacheTest()
{
    return new TestMediaCache;
}

#include "test_media_cache.moc"
