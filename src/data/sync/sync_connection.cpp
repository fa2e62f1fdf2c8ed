#include "data/sync/sync_connection.h"

#include "core/async/error_sink.h"
#include "core/async/run.h"
#include "core/session/backend_error.h"
#include "core/session/http_request.h"
#include "core/session/http_transport.h"
#include "data/local/async_mutex.h"
#include "data/local/database.h"
#include "data/local/download_state.h"
#include "data/local/pool_future.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUrlQuery>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace quillora::sync {

namespace {

Q_LOGGING_CATEGORY(lcSync, "quillora.sync")

// Uploads were made but the write checkpoint that covers them is not known yet.
constexpr qint64 writeCheckpointUnknown = std::numeric_limits<qint64>::max();

session::HttpRequest requestTo(const SyncCredentials& credentials, const QString& path)
{
    session::HttpRequest request;
    QUrl url = credentials.endpoint;
    url.setPath(url.path().chopped(url.path().endsWith(u'/') ? 1 : 0) + path);
    request.url = url;
    request.setHeader("Authorization", "Bearer " + credentials.token.toUtf8());
    return request;
}

std::chrono::milliseconds doubled(std::chrono::milliseconds delay, const SyncOptions& options)
{
    return std::min(delay * 2, options.maxBackoff);
}

} // namespace

SyncConnection::SyncConnection(local::Database& database, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_databaseGuard(&database)
    , m_download(std::make_unique<local::DownloadState>(database))
{
    m_database.addTablesClearedWithSyncedData(local::DownloadState::tables());
    // Any change may have queued a write, whichever tables it names, so every change looks at the queue.
    QObject::connect(&m_database, &local::Database::tablesChanged, this, [this](const QSet<QString>&) {
        if (m_connector)
            startUpload();
    });
}

SyncConnection::~SyncConnection()
{
    if (m_databaseGuard)
        m_download->abandonNow();
}

QCoro::Task<> SyncConnection::setUp()
{
    if (m_setUp)
        co_return;
    QPointer self(this);
    co_await m_download->setUp();
    if (self)
        m_setUp = true;
}

QCoro::Task<> SyncConnection::connect(std::shared_ptr<PowerSyncBackendConnector> connector, SyncOptions options)
{
    QPointer self(this);
    co_await disconnect();
    co_await setUp();
    if (!self)
        co_return;
    m_connector = std::move(connector);
    m_options = std::move(options);
    m_transport = new session::HttpTransport(this);
    m_transport->setTimeout(std::chrono::seconds(m_options.waitSeconds + 35));
    const int generation = ++m_generation;
    updateStatus([](SyncStatus& status) { status.connecting = true; });
    async::run(pullLoop(generation), u"sync download"_s);
    startUpload();
}

QCoro::Task<> SyncConnection::disconnect()
{
    ++m_generation;
    m_connector.reset();
    // Dropping the transport drops the long poll under way with it.
    if (m_transport)
        m_transport->deleteLater();
    m_transport = nullptr;
    updateStatus([](SyncStatus& status) {
        status.connected = status.connecting = status.downloading = status.uploading = false;
    });
    // A first sync cut short here leaves nothing.
    if (m_databaseGuard)
        co_await m_download->abandon();
}

QCoro::Task<> SyncConnection::disconnectAndClear()
{
    QPointer self(this);
    co_await disconnect();
    // The clear names the downloaded state's tables, so they must exist even on a file that never synced.
    co_await setUp();
    if (!self)
        co_return;
    co_await m_database.disconnectAndClear();
    if (!self)
        co_return;
    m_checkpoint = -1;
    m_awaitedWrite.reset();
    updateStatus([](SyncStatus& status) { status.lastSyncedAt.reset(); });
}

void SyncConnection::updateStatus(const std::function<void(SyncStatus&)>& change)
{
    SyncStatus next = m_status;
    change(next);
    if (next == m_status)
        return;
    m_status = next;
    Q_EMIT statusChanged(m_status);
}

// The order answers are stored in: each waits for its turn, and once one could not be stored none after it is.
struct StoreTurns {
    local::detail::AsyncMutex order;
    bool broken = false;
};

namespace {

// Answers read but not yet stored while the next pull goes out; the pull after waits for the oldest.
constexpr std::size_t answersAwaitingStore = 2;

} // namespace

// Pulls answer after answer: the next pull goes out as soon as an answer's head tells where it leaves the
// buckets, while its changes are read and stored in turn after the answers before it. The last answer of a
// checkpoint is stored before the next pull (which may wait long for news). A failure waits for the stores
// under way, rolls back a first sync under way and reads the cursors again from what was stored.
QCoro::Task<> SyncConnection::pullLoop(int generation)
{
    QPointer self(this);
    auto delay = m_options.minBackoff;
    bool more = true;
    std::optional<QHash<QString, qint64>> cursors;
    // The stores of answers read, oldest first.
    std::deque<QCoro::Task<std::optional<bool>>> storing;
    auto turns = std::make_shared<StoreTurns>();
    // The last pull had no answer: no server took it.
    bool unanswered = false;
    while (self && alive(generation)) {
        bool failed = false;
        if (storing.size() >= answersAwaitingStore) {
            auto oldest = std::move(storing.front());
            storing.pop_front();
            const std::optional<bool> stored = co_await oldest;
            if (!self || !alive(generation))
                co_return;
            failed = !stored;
        }
        std::optional<SyncCredentials> credentials;
        if (!failed) {
            const auto connector = m_connector;
            auto fetching = connector->fetchCredentials();
            credentials = co_await std::move(fetching);
            if (!self || !alive(generation))
                co_return;
            failed = !credentials;
            if (!credentials)
                unanswered = false; // credentials the device could not get back off as the server's failures do
        }
        if (!failed && !cursors) {
            const auto held = co_await m_download->cursors();
            if (!self || !alive(generation))
                co_return;
            cursors = held;
        }
        if (!failed) {
            QJsonObject requested;
            for (auto it = cursors->cbegin(); it != cursors->cend(); ++it)
                requested.insert(it.key(), QString::number(it.value()));
            const QJsonObject body {{u"client_id"_s, m_options.clientId}, {u"buckets"_s, requested},
                {u"limit"_s, m_options.limit}, {u"wait_s"_s, more ? 0 : m_options.waitSeconds}};
            session::HttpRequest request = requestTo(*credentials, u"/sync/v1/pull"_s);
            request.method = "POST";
            request.setHeader("Content-Type", "application/json");
            request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
            // A run of unanswered pulls is logged at its first.
            QCoro::Task<std::optional<session::HttpResponse>> sending
                = send(std::move(request), unanswered ? nullptr : "pull");
            const std::optional<session::HttpResponse> response = co_await std::move(sending);
            if (!self || !alive(generation))
                co_return;
            unanswered = !response;
            std::optional<PulledAnswer> head;
            if (response && response->status == 200) {
                QCoro::Task<std::optional<PulledAnswer>> reading = readHead(*response);
                head = co_await std::move(reading);
                if (!self || !alive(generation))
                    co_return;
            } else if (response && response->status == 401) {
                m_connector->invalidateCredentials();
            }
            failed = !head;
            if (head) {
                for (const auto& name : head->stored.droppedBuckets)
                    cursors->remove(name);
                for (const auto& bucket : head->stored.buckets)
                    cursors->insert(bucket.name, head->stored.cursor);
                updateStatus([](SyncStatus& status) {
                    status.connected = status.downloading = true;
                    status.connecting = false;
                });
                const bool hasMore = head->hasMore;
                storing.push_back(storeInTurn(turns, response->body, std::move(*head), generation));
                delay = m_options.minBackoff;
                more = true;
                if (hasMore)
                    continue;
                QCoro::Task<std::optional<bool>> finishing = finishStoring(storing);
                const std::optional<bool> stored = co_await std::move(finishing);
                if (!self || !alive(generation))
                    co_return;
                if (stored) {
                    more = *stored;
                    // Buckets found to differ were dropped: their cursors are read again.
                    if (more)
                        cursors.reset();
                    updateStatus([&](SyncStatus& status) { status.downloading = more; });
                    continue;
                }
                failed = true;
            }
        }
        if (failed) {
            updateStatus([](SyncStatus& status) {
                status.connected = status.downloading = false;
                status.connecting = true;
            });
            QCoro::Task<std::optional<bool>> finishing = finishStoring(storing);
            co_await std::move(finishing);
            if (!self || !alive(generation))
                co_return;
            turns = std::make_shared<StoreTurns>();
            cursors.reset();
            co_await m_download->abandon();
            if (!self)
                co_return;
            // Unanswered pulls keep the delay the server's own failures reached.
            QCoro::Task<bool> waiting = unanswered ? retrySoon(generation) : backOff(delay, generation);
            if (!co_await std::move(waiting) || !self)
                co_return;
            more = true;
        }
    }
}

QCoro::Task<std::optional<session::HttpResponse>> SyncConnection::send(session::HttpRequest request, const char* what)
{
    const QPointer transport = m_transport;
    if (!transport)
        co_return std::nullopt;
    std::optional<session::HttpResponse> response;
    try {
        response = co_await transport->send(std::move(request));
    } catch (const session::NetworkException& error) {
        if (what)
            qCInfo(lcSync) << "[sync]" << what << "failed:" << error.what();
    }
    co_return response;
}

QCoro::Task<std::optional<PulledAnswer>> SyncConnection::readHead(const session::HttpResponse& response)
{
    auto reading = local::detail::runInPool(*QThreadPool::globalInstance(),
        [body = response.body]() -> std::optional<PulledAnswer> { return readAnswerHead(body); });
    std::optional<PulledAnswer> answer = co_await reading;
    if (!answer)
        qCInfo(lcSync) << "[sync] pull answer incomplete";
    co_return answer;
}

QCoro::Task<std::optional<bool>> SyncConnection::storeInTurn(
    std::shared_ptr<StoreTurns> turns, QByteArray body, PulledAnswer answer, int generation)
{
    QPointer self(this);
    // The changes are read while the answers before this one are stored.
    auto reading = local::detail::runInPool(*QThreadPool::globalInstance(),
        [body = std::move(body), answer = std::move(answer)]() mutable -> std::optional<PulledAnswer> {
            if (!readAnswerChanges(body, answer))
                return std::nullopt;
            return std::move(answer);
        });
    auto ordering = turns->order.lock();
    auto turn = co_await ordering;
    std::optional<PulledAnswer> read = co_await reading;
    if (!read)
        qCInfo(lcSync) << "[sync] pull answer incomplete";
    if (!read || turns->broken || !self || !alive(generation)) {
        turns->broken = true;
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<bool>> storing = store(std::move(*read));
    const std::optional<bool> stored = co_await std::move(storing);
    if (!stored)
        turns->broken = true;
    co_return stored;
}

QCoro::Task<std::optional<bool>> SyncConnection::finishStoring(std::deque<QCoro::Task<std::optional<bool>>>& storing)
{
    std::optional<bool> last = false;
    bool failed = false;
    while (!storing.empty()) {
        auto oldest = std::move(storing.front());
        storing.pop_front();
        last = co_await oldest;
        failed = failed || !last;
    }
    if (failed)
        co_return std::nullopt;
    co_return last;
}

QCoro::Task<std::optional<bool>> SyncConnection::store(PulledAnswer answer)
{
    std::optional<bool> applied;
    try {
        applied = co_await applyAnswer(std::move(answer));
    } catch (...) {
        async::reportError(std::current_exception(), u"sync download"_s);
    }
    co_return applied;
}

QCoro::Task<bool> SyncConnection::backOff(std::chrono::milliseconds& delay, int generation)
{
    QPointer self(this);
    co_await QCoro::sleepFor(delay);
    if (!self || !alive(generation))
        co_return false;
    delay = doubled(delay, m_options);
    co_return true;
}

QCoro::Task<bool> SyncConnection::retrySoon(int generation)
{
    QPointer self(this);
    co_await QCoro::sleepFor(m_options.unansweredRetry);
    co_return self&& alive(generation);
}

// Stores one answer beside the app's tables (or, for a first sync, in them); true when another pull should
// follow at once (more to come or a bucket to fetch again).
QCoro::Task<bool> SyncConnection::applyAnswer(PulledAnswer answer)
{
    QPointer self(this);
    const bool hasMore = answer.hasMore;
    const qint64 checkpoint = answer.checkpoint;
    answer.stored.firstSyncAllowed = !m_awaitedWrite.has_value();
    const std::vector<local::BucketMismatch> mismatches = co_await m_download->store(std::move(answer.stored));
    for (const auto& mismatch : mismatches) {
        qCWarning(lcSync) << "[sync] bucket" << mismatch.name << (mismatch.countDiffers ? "count" : "checksum")
                          << "differs; fetching it again";
    }
    const bool mismatch = !mismatches.empty();
    if (!self)
        co_return false;
    if (hasMore || mismatch)
        co_return true;
    m_checkpoint = checkpoint;
    co_await publish();
    co_return false;
}

// Brings every row changed by downloads since the last publish into the app's tables, from the latest op
// any bucket holds for it (or deletes it when none does). Not while local writes wait for upload, nor before
// the device's own uploads came back.
QCoro::Task<bool> SyncConnection::publish()
{
    if (m_checkpoint < 0 || (m_awaitedWrite && m_checkpoint < *m_awaitedWrite))
        co_return false;
    QPointer self(this);
    const bool published = co_await m_download->publish();
    // The connection may have been torn down while the batch was applied.
    if (!self)
        co_return false;
    if (published) {
        // The checkpoint after a first sync waits until its rows are published.
        m_database.checkpointSoon();
        m_awaitedWrite.reset();
        if (!m_status.lastSyncedAt)
            qCInfo(lcSync) << "[sync] the device holds the server's rows";
        updateStatus([](SyncStatus& status) { status.lastSyncedAt = QDateTime::currentDateTimeUtc(); });
    }
    co_return published;
}

void SyncConnection::startUpload()
{
    if (m_uploadRunning) {
        m_uploadAgain = true;
        return;
    }
    async::run(uploadLoop(m_generation), u"sync upload"_s);
}

QCoro::Task<> SyncConnection::uploadLoop(int generation)
{
    QPointer self(this);
    m_uploadRunning = true;
    auto delay = m_options.minBackoff;
    // Uploads whose write checkpoint is still to be asked for (perhaps by an earlier connection).
    bool uploaded = m_awaitedWrite == writeCheckpointUnknown;
    while (self && alive(generation)) {
        m_uploadAgain = false;
        const auto next = co_await m_database.getNextCrudTransaction();
        if (!self || !alive(generation))
            break;
        bool failed = false;
        if (!next) {
            if (!uploaded && !m_uploadAgain)
                break;
            if (m_uploadAgain)
                continue;
            // The queue is empty: the download must reach the server's state after these uploads.
            failed = !co_await fetchWriteCheckpoint(generation);
            if (!self || !alive(generation))
                break;
            if (!failed) {
                uploaded = false;
                if (!m_uploadAgain)
                    break;
                continue;
            }
        } else {
            // The rows this transaction writes are rebuilt from the server's copy at the next publish, so a
            // write the connector drops (or the server changes) does not stay behind on the device.
            co_await touch(*next);
            if (!self || !alive(generation))
                break;
            // No publish from now until the server's state after this upload has been seen.
            m_awaitedWrite = writeCheckpointUnknown;
            updateStatus([](SyncStatus& status) { status.uploading = true; });
            // Held here: a disconnect meanwhile must not destroy the connector under its own call.
            const auto connector = m_connector;
            try {
                co_await connector->uploadData(m_database);
            } catch (...) {
                async::reportError(std::current_exception(), u"sync upload"_s);
                failed = true;
            }
            if (!self || !alive(generation))
                break;
            uploaded = uploaded || !failed;
        }
        if (!failed) {
            delay = m_options.minBackoff;
            continue;
        }
        if (!co_await backOff(delay, generation))
            break;
    }
    if (!self)
        co_return;
    m_uploadRunning = false;
    // A connection made while this loop still waited on the previous one's upload gets its own loop now.
    if (generation != m_generation && m_connector) {
        startUpload();
        co_return;
    }
    updateStatus([](SyncStatus& status) { status.uploading = false; });
}

QCoro::Task<> SyncConnection::touch(const local::CrudTransaction& transaction)
{
    std::vector<std::pair<QString, QString>> rows;
    for (const auto& entry : transaction.crud())
        rows.emplace_back(entry.table, entry.id);
    co_await m_download->touch(std::move(rows));
}

QCoro::Task<qint64> SyncConnection::uploadQueueSequence()
{
    const auto row = co_await m_database.get(
        u"SELECT COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'ps_crud'), 0) AS s"_s);
    co_return row[u"s"].toLongLong();
}

QCoro::Task<bool> SyncConnection::fetchWriteCheckpoint(int generation)
{
    QPointer self(this);
    const auto connector = m_connector;
    const auto credentials = co_await connector->fetchCredentials();
    if (!self || !alive(generation) || !credentials)
        co_return false;
    const qint64 queueBefore = co_await uploadQueueSequence();
    if (!self || !alive(generation))
        co_return false;
    session::HttpRequest request = requestTo(*credentials, u"/sync/v1/write-checkpoint"_s);
    QUrlQuery query;
    query.addQueryItem(u"client_id"_s, m_options.clientId);
    request.url.setQuery(query);
    const std::optional<session::HttpResponse> response = co_await send(std::move(request), nullptr);
    if (!self || !alive(generation))
        co_return false;
    if (response && response->status == 401)
        connector->invalidateCredentials();
    if (!response || response->status != 200)
        co_return false;
    const qint64 queueAfter = co_await uploadQueueSequence();
    if (!self)
        co_return false;
    if (queueAfter != queueBefore)
        co_return true; // new writes meanwhile: their upload asks again
    m_awaitedWrite
        = QJsonDocument::fromJson(response->body).object().value(u"write_checkpoint").toString().toLongLong();
    co_await publish();
    co_return true;
}

} // namespace quillora::sync
