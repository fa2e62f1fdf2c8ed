// The media upload queue: a drain uploads the due rows two at a time and unpins them; a refusal ends a row at
// once, other failures wait 5, 10, 20, 40 and 80 s and the sixth ends it; a 401 refreshes the session and tries
// once more; a drain during a drain does nothing; a row whose bytes are gone fails.
#include "media_fixture.h"

#include "core/async/clock.h"
#include "core/session/backend_client.h"
#include "data/local/power_sync_db.h"
#include "data/media/media_cache.h"
#include "data/media/media_store.h"
#include "data/media/media_upload_queue.h"
#include "support/fake_clock.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using namespace quillora::media;
using namespace quillora::media::testing;

namespace {

// The key is pasted into the JSON without escaping, so picture names used with this helper must
// not contain quotes or backslashes.
FakeBackend::Reply stored(const MediaRef& ref)
{
    return FakeBackend::json(200, R"({"Key":")" + ref.cacheKey().toUtf8() + R"(","Id":"x"})");
}

// The HTTP status is 400 for every refusal; the status argument travels only in the body. The
// queue has to read it there to tell a final 403 from a 500 worth retrying or a 401 that needs a
// new session. The message is what ends up in last_error.
FakeBackend::Reply refused(const QByteArray& status, const QByteArray& message)
{
    return FakeBackend::json(400, R"({"statusCode":")" + status + R"(","error":"e","message":")" + message + R"("})");
}

} // namespace

class TestMediaUploadQueue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The fake clock is installed before anything else is built, so that due times follow it
        // and the waits pass without real delay.
        m_clock = std::make_unique<async::FakeClock>(QDateTime(QDate(2025, 3, 7), QTime(9, 0), QTimeZone::utc()));
        m_clockOverride = std::make_unique<async::ClockOverride>(*m_clock);
        m_fixture = std::make_unique<MediaFixture>();
        m_store = std::make_shared<FileMediaStore>(m_fixture->mediaFolder());
        m_cache = std::make_shared<MediaCache>(m_store, m_fixture->client);
        m_queue = std::make_unique<MediaUploadQueue>(m_fixture->client, m_cache);
    }
    void cleanup()
    {
        // The queue goes first because it uses the cache and the client, and the override goes
        // before the clock it was given.
        m_queue.reset();
        m_cache.reset();
        m_store.reset();
        m_fixture.reset();
        m_clockOverride.reset();
        m_clock.reset();
    }

    void twoObjectsUploadInOneBatch()
    {
        const MediaRef full = photo(u"h1.jpg"_s);
        const MediaRef thumb = photo(u"h1_t.jpg"_s, MediaKind::thumb);
        for (const MediaRef& ref : {full, thumb}) {
            queue(ref);
            // The handler runs later, during the drain, so it keeps its own copy of the reference
            // instead of pointing at the loop variable.
            m_fixture->backend.on("POST", uploadPath(ref), [ref](const auto&) { return stored(ref); });
        }
        // The result counts finished uploads, not tries: a drain whose only row is refused returns
        // 0.
        QCOMPARE(run(m_queue->drain()), 2);

        for (const MediaRef& ref : {full, thumb}) {
            const auto uploads = m_fixture->backend.requestsTo(uploadPath(ref));
            QCOMPARE(uploads.size(), 1);
            // queue() stores each picture's path as its bytes, so this shows that every upload
            // sent its own file and the two were not mixed up.
            QCOMPARE(uploads.first().body, ref.objectPath.toUtf8());
            QCOMPARE(uploads.first().header("x-upsert"), QByteArray("true"));
            QCOMPARE(uploads.first().header("cache-control"), QByteArray("max-age=3600"));
            QCOMPARE(uploads.first().header("content-type"), QByteArray("image/jpeg"));
        }
        for (const auto& row : m_fixture->rows(u"SELECT state, attempts FROM media_upload_queue"_s)) {
            QCOMPARE(row[u"state"].toString(), u"done"_s);
            // Attempts count failures, so a row that succeeds at first stays at 0.
            QCOMPARE(row[u"attempts"].toLongLong(), 0);
        }
        for (const auto& row : m_fixture->rows(u"SELECT pinned FROM media_cache"_s))
            QCOMPARE(row[u"pinned"].toLongLong(), 0);
        const auto entity = m_fixture->rows(u"SELECT entity_table, entity_id, content_type FROM media_upload_queue"_s);
        QCOMPARE(entity.first()[u"entity_table"].toString(), u"student"_s);
        QCOMPARE(entity.first()[u"entity_id"].toString(), u"student-1"_s);
        // Rows that are done are not picked up again.
        QCOMPARE(run(m_queue->drain()), 0);
    }

    void aDrainTakesTheTwentyOldest()
    {
        QList<MediaRef> refs;
        // One row more than a drain takes: p0 to p19 go in the first drain and p20 is left for the
        // second.
        for (int i = 0; i < 21; ++i) {
            refs.append(photo(u"p%1.jpg"_s.arg(i)));
            queue(refs.last());
            m_fixture->backend.on(
                "POST", uploadPath(refs.last()), [ref = refs.last()](const auto&) { return stored(ref); });
            // Each row gets its own millisecond, since equal times would leave open which row is
            // the newest.
            m_clock->advance(1ms);
        }
        QCOMPARE(run(m_queue->drain()), 20);
        QVERIFY(m_fixture->backend.requestsTo(uploadPath(refs.last())).isEmpty());
        QCOMPARE(run(m_queue->drain()), 1);
        QCOMPARE(m_fixture->backend.requestsTo(uploadPath(refs.last())).size(), 1);
    }

    void aRefusalEndsTheRowAtOnce()
    {
        const MediaRef ref = photo(u"r.jpg"_s);
        queue(ref);
        m_fixture->backend.on("POST", uploadPath(ref), [](const auto&) { return refused("403", "not allowed"); });
        QCOMPARE(run(m_queue->drain()), 0);
        const auto row = queueRow();
        QCOMPARE(row[u"state"].toString(), u"failed"_s);
        QCOMPARE(row[u"attempts"].toLongLong(), 1);
        QCOMPARE(row[u"last_error"].toString(), u"not allowed"_s);
        // The pin stays after a refusal. The server has no copy, so the local bytes must not be
        // treated as replaceable.
        QCOMPARE(m_fixture->rows(u"SELECT pinned FROM media_cache"_s).first()[u"pinned"].toLongLong(), 1);
        // An hour is far longer than the longest wait of 80 s, so a row merely waiting for a retry
        // would be due by now.
        m_clock->advance(1h);
        QCOMPARE(run(m_queue->drain()), 0);
        QCOMPARE(m_fixture->backend.requestsTo(uploadPath(ref)).size(), 1);
    }

    void failuresWaitLongerEachTimeAndTheSixthEndsTheRow()
    {
        const MediaRef ref = photo(u"t.jpg"_s);
        queue(ref);
        m_fixture->backend.on("POST", uploadPath(ref), [](const auto&) { return refused("500", "timed out"); });
        // The wait doubles with each failure, 5 s times 2 to the power of attempt - 1: the third
        // failure waits 5 x 4 = 20 s. Starting at 09:00:00, the waits add up to 155 s, so the
        // sixth try comes at 09:02:35.
        const QList<qint64> delays {5, 10, 20, 40, 80};
        for (int attempt = 1; attempt <= 5; ++attempt) {
            QCOMPARE(run(m_queue->drain()), 0);
            const auto row = queueRow();
            QCOMPARE(row[u"state"].toString(), u"pending"_s);
            QCOMPARE(row[u"attempts"].toLongLong(), attempt);
            QCOMPARE(row[u"last_error"].toString(), u"timed out"_s);
            const QDateTime next = QDateTime::fromString(row[u"next_attempt_at"].toString(), Qt::ISODateWithMs);
            // The fake clock moves only when the test advances it, so the wait can be compared
            // exactly.
            QCOMPARE(m_clock->now().secsTo(next), delays[attempt - 1]);
            // Not due a moment before its time.
            m_clock->advance(std::chrono::seconds(delays[attempt - 1]) - 1ms);
            QCOMPARE(run(m_queue->drain()), 0);
            // The early drain sent nothing: the number of requests still equals the number of
            // failures so far.
            QCOMPARE(m_fixture->backend.requestsTo(uploadPath(ref)).size(), attempt);
            m_clock->advance(1ms);
        }
        // The fifth wait has just passed, so this drain makes the sixth try, which ends the row
        // instead of planning another.
        QCOMPARE(run(m_queue->drain()), 0);
        const auto row = queueRow();
        QCOMPARE(row[u"state"].toString(), u"failed"_s);
        QCOMPARE(row[u"attempts"].toLongLong(), 6);
        QCOMPARE(m_fixture->backend.requestsTo(uploadPath(ref)).size(), 6);
    }

    void anExpiredSessionIsRefreshedAndTriedOnceMore_data()
    {
        QTest::addColumn<bool>("acceptedAfterRefresh");
        QTest::newRow("accepted after the refresh") << true;
        QTest::newRow("refused again") << false;
    }
    void anExpiredSessionIsRefreshedAndTriedOnceMore()
    {
        QFETCH(bool, acceptedAfterRefresh);
        // Signing in first issues token-1 and gives the client a refresh token, without which
        // there would be no session to renew.
        m_fixture->signIn();
        const MediaRef ref = photo(u"s.jpg"_s);
        queue(ref);
        m_fixture->backend.on(
            "POST", uploadPath(ref), [ref, acceptedAfterRefresh](const FakeBackend::Request& request) {
                // The first try carries token-1 and is refused; the refresh issues token-2 and the
                // second try carries that. In the other data row token-2 is refused as well, and
                // the queue stops there instead of refreshing again.
                if (acceptedAfterRefresh && request.header("authorization") == "Bearer token-2")
                    return stored(ref);
                return refused("401", "jwt expired");
            });
        QCOMPARE(run(m_queue->drain()), acceptedAfterRefresh ? 1 : 0);
        QCOMPARE(m_fixture->sessionsIssued, 2);
        QCOMPARE(m_fixture->backend.requestsTo(uploadPath(ref)).size(), 2);
        const auto row = queueRow();
        QCOMPARE(row[u"state"].toString(), acceptedAfterRefresh ? u"done"_s : u"failed"_s);
        // The two requests count as one attempt: a 401 cured by the refresh leaves 0, and a second
        // 401 records a single failure and ends the row.
        QCOMPARE(row[u"attempts"].toLongLong(), acceptedAfterRefresh ? 0 : 1);
    }

    void aDrainDuringADrainDoesNothing()
    {
        const MediaRef ref = photo(u"c.jpg"_s);
        queue(ref);
        m_fixture->backend.on("POST", uploadPath(ref), [ref](const auto&) { return stored(ref); });
        // A QCoro task runs up to its first suspension when called, so the drain is already marked
        // as running before anything awaits it. The second drain then returns 0 at once, without
        // waiting for the first.
        QCoro::Task<int> first = m_queue->drain();
        QVERIFY(m_queue->isDraining());
        QCOMPARE(run(m_queue->drain()), 0);
        // The first drain is awaited to its end here, which also keeps it from outliving the queue
        // that cleanup() destroys.
        QCOMPARE(run(std::move(first)), 1);
        QVERIFY(!m_queue->isDraining());
        QCOMPARE(m_fixture->backend.requestsTo(uploadPath(ref)).size(), 1);
    }

    void aRowWhoseBytesAreGoneFails()
    {
        const MediaRef ref = photo(u"m.jpg"_s);
        queue(ref);
        // Only the file is removed. The queue row remains, so the drain finds the loss when it
        // goes to read the bytes.
        QVERIFY(QFile::remove(m_store->fileFor(ref.cacheKey())));
        QCOMPARE(run(m_queue->drain()), 0);
        const auto row = queueRow();
        QCOMPARE(row[u"state"].toString(), u"failed"_s);
        // Waiting cannot bring the bytes back, so one failure ends the row, and it does so before
        // any request is sent.
        QCOMPARE(row[u"attempts"].toLongLong(), 1);
        QCOMPARE(row[u"last_error"].toString(), u"local bytes missing"_s);
        QVERIFY(m_fixture->backend.requests.isEmpty());
    }

    void withTheDatabaseClosedNothingIsQueued()
    {
        local::powerSyncReady.resetForTesting();
        // Enqueueing while the ready flag is clear drops the picture quietly: it neither fails nor
        // waits for the database.
        run(m_queue->enqueue(u"student-1"_s, photo(u"x.jpg"_s)));
        QCOMPARE(run(m_queue->drain()), 0);
        local::powerSyncReady.set();
        QVERIFY(m_fixture->rows(u"SELECT id FROM media_upload_queue"_s).isEmpty());
    }

private:
    // The picture's bytes are its path, pinned in the cache, and queued for student-1.
    void queue(const MediaRef& ref)
    {
        // The bytes go in before the row, so a drain can find the file of any row it sees. The pin
        // is what a successful upload later releases.
        run(m_cache->put(ref, ref.objectPath.toUtf8(), true));
        run(m_queue->enqueue(u"student-1"_s, ref));
    }
    // The query has no order, so this suits tests that queue a single picture.
    local::Row queueRow() const { return m_fixture->rows(u"SELECT * FROM media_upload_queue"_s).value(0); }

    // The clock comes first and the queue last, so destruction in reverse order keeps each
    // object's dependencies alive until it is gone.
    std::unique_ptr<async::FakeClock> m_clock;
    std::unique_ptr<async::ClockOverride> m_clockOverride;
    std::unique_ptr<MediaFixture> m_fixture;
    std::shared_ptr<FileMediaStore> m_store;
    std::shared_ptr<MediaCache> m_cache;
    std::unique_ptr<MediaUploadQueue> m_queue;
};

QObject* createMediaUploadQueueTest()
{
    return new TestMediaUploadQueue;
}

#include "test_media_upload_queue.moc"
