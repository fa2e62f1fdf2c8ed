#pragma once

#include "data/sync/backend_connector.h"
#include "data/sync/pulled_answer.h"
#include "data/sync/sync_status.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

namespace quillora::local {
class CrudTransaction;
class Database;
class DownloadState;
} // namespace quillora::local

namespace quillora::session {
class HttpTransport;
struct HttpRequest;
struct HttpResponse;
} // namespace quillora::session

namespace quillora::sync {

struct StoreTurns;

struct SyncOptions {
    QString clientId;
    int waitSeconds = 25; // how long the service may hold a pull with nothing new
    int limit = 10000; // changes per answer (the most the service gives)
    std::chrono::milliseconds minBackoff {1000};
    std::chrono::milliseconds maxBackoff {30000};
    // How soon a pull is tried again after one that no server answered (refused, cut off, timed out): such a
    // try costs the service nothing, and the connection is back as soon as the server answers again. Failures
    // the server answered back off from minBackoff to maxBackoff.
    std::chrono::milliseconds unansweredRetry {400};
};

// The device's sync connection: pulls the op log by bucket cursors, keeps what arrives beside the app's
// tables (`qs_row`), and publishes it into them only at a complete checkpoint while no local write waits for
// upload (and after the device's own uploads came back); uploads queued writes through the connector one
// transaction at a time, backing off after failures.
class SyncConnection : public QObject {
    Q_OBJECT
public:
    explicit SyncConnection(local::Database& database, QObject* parent = nullptr);
    ~SyncConnection() override;

    // Starts syncing with `connector` (an earlier connection ends first); returns once the loops run.
    QCoro::Task<> connect(std::shared_ptr<PowerSyncBackendConnector> connector, SyncOptions options = {});
    // Ends the connection; requests under way are dropped.
    QCoro::Task<> disconnect();
    // Ends the connection and empties the synced tables, the upload queue and the downloaded state.
    QCoro::Task<> disconnectAndClear();

    const SyncStatus& status() const { return m_status; }

Q_SIGNALS:
    void statusChanged(const quillora::sync::SyncStatus& status);

private:
    QCoro::Task<> setUp();
    QCoro::Task<> pullLoop(int generation);
    QCoro::Task<> uploadLoop(int generation);
    // Sends one request; none when there is no transport or no answer came (logged under `what` when given).
    QCoro::Task<std::optional<session::HttpResponse>> send(session::HttpRequest request, const char* what);
    // Reads the head of a pull's answer off the interface thread; none when it was cut short.
    QCoro::Task<std::optional<PulledAnswer>> readHead(const session::HttpResponse& response);
    // Reads the answer's changes off the interface thread, then stores it once the answers before it are
    // stored (none when any of them, or this one, could not be, or the connection ended meanwhile).
    QCoro::Task<std::optional<bool>> storeInTurn(
        std::shared_ptr<StoreTurns> turns, QByteArray body, PulledAnswer answer, int generation);
    // Waits for the answers being stored: whether each was, and what the last one's store told.
    QCoro::Task<std::optional<bool>> finishStoring(std::deque<QCoro::Task<std::optional<bool>>>& storing);
    // Stores an answer: whether another pull should follow at once, none when it could not be stored.
    QCoro::Task<std::optional<bool>> store(PulledAnswer answer);
    // Waits `delay` and doubles it (up to the maximum); false when the connection ended meanwhile.
    QCoro::Task<bool> backOff(std::chrono::milliseconds& delay, int generation);
    // Waits the short retry after a pull no server answered; false when the connection ended meanwhile.
    QCoro::Task<bool> retrySoon(int generation);
    QCoro::Task<bool> applyAnswer(PulledAnswer answer);
    QCoro::Task<bool> publish();
    // Asks for the write checkpoint after uploads; false when it could not (to be tried again).
    QCoro::Task<bool> fetchWriteCheckpoint(int generation);
    QCoro::Task<> touch(const local::CrudTransaction& transaction);
    QCoro::Task<qint64> uploadQueueSequence();
    // Still the connection that `generation` started (not torn down, its database still there).
    bool alive(int generation) const { return generation == m_generation && m_connector && m_databaseGuard; }
    void updateStatus(const std::function<void(SyncStatus&)>& change);
    void startUpload();

    local::Database& m_database;
    QPointer<QObject> m_databaseGuard; // the database, to notice it went first
    std::unique_ptr<local::DownloadState> m_download;
    std::shared_ptr<PowerSyncBackendConnector> m_connector;
    SyncOptions m_options;
    QPointer<session::HttpTransport> m_transport;
    SyncStatus m_status;
    int m_generation = 0;
    bool m_setUp = false;
    bool m_uploadRunning = false;
    bool m_uploadAgain = false;
    qint64 m_checkpoint = -1; // of the last complete answer
    // The write checkpoint the device's uploads reach (unknown while they are under way).
    std::optional<qint64> m_awaitedWrite;
};

} // namespace quillora::sync
