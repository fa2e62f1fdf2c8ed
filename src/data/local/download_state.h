#pragma once

#include "data/local/async_mutex.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quillora::local {

class Database;

// One change of a sync answer: a put carries the row, as its JSON object text where it lies in the answer's text
// (which the answer holds), and the service's checksum of it.
struct DownloadChange {
    enum class Kind { put, remove };
    Kind kind = Kind::put;
    QString bucket;
    QString table;
    QString id;
    qint64 opId = 0;
    QByteArrayView data;
    qint64 checksum = 0;
};

// What the service says a bucket holds; count and checksum are none where it said nothing.
struct BucketSummary {
    QString name;
    std::optional<qint64> count;
    std::optional<qint64> checksum;
};

// One answer of the sync service, to store in one transaction.
struct DownloadAnswer {
    // The text the changes' rows lie in.
    QByteArray text;
    QStringList droppedBuckets; // removed or reset: their rows go, they are fetched from the start
    std::vector<DownloadChange> changes;
    std::vector<BucketSummary> buckets; // each one's cursor moves to `cursor`
    qint64 cursor = 0;
    bool complete = false; // a checkpoint with nothing more to come: the summaries are checked
    // No upload of this device waits to come back: a bucket the device holds nothing of may be written
    // straight into the app's tables.
    bool firstSyncAllowed = false;
};

// A bucket whose rows held differ from the service's summary (by count, else by checksum).
struct BucketMismatch {
    QString name;
    bool countDiffers = false;
};

// What the sync download keeps beside the app's tables: the cursor of each bucket with the count and checksum
// sum of its rows (`qs_bucket`), the rows each bucket holds with their checksums (`qs_row`) and the rows to
// rebuild at the next publish (`qs_touched`).
//
// A bucket the device holds nothing of (its first sync) goes straight into the app's tables, its rows kept in
// `qs_row` without their data (the app's row is that version), all its answers in one transaction held until
// its complete, checked checkpoint: a first sync cut short leaves nothing of it. Otherwise the app's tables
// change only at publish, from the latest op any bucket holds for a row; a row whose latest op carries no data
// is kept as the app's table holds it (a local write first saves the server's copy).
class DownloadState {
public:
    explicit DownloadState(Database& database);

    // The state's tables, which Database::disconnectAndClear empties with the synced data.
    static const QStringList& tables();

    // Creates the tables; a file from before checksums, or with the earlier layout, fetches its download again.
    QCoro::Task<> setUp();
    // Bucket name to the cursor the next pull resumes from.
    QCoro::Task<QHash<QString, qint64>> cursors();
    // Stores one answer in one transaction; at a complete checkpoint the buckets that differ from their
    // summaries are dropped (to be fetched again) and returned.
    QCoro::Task<std::vector<BucketMismatch>> store(DownloadAnswer answer);
    // Brings every touched row into the app's tables in one transaction; false, with nothing changed, while
    // local writes wait for upload.
    QCoro::Task<bool> publish();
    // Marks rows (table, id) to be rebuilt from the server's copy at the next publish.
    QCoro::Task<> touch(std::vector<std::pair<QString, QString>> rows);
    // Rolls back a first sync under way (its answers were stored only in its open transaction).
    QCoro::Task<> abandon();
    // A first sync's transaction is open.
    bool firstSyncOpen() const { return !m_fresh.isEmpty(); }
    // For an owner that goes away: rolls an open first sync back without waiting.
    void abandonNow();

private:
    QCoro::Task<> startFirstSync(const DownloadAnswer& answer);
    QCoro::Task<> endFirstSync(bool commit);

    Database& m_database;
    // Expires with this object: its coroutines look at it after each wait.
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
    // The buckets of the first sync under way, written straight into the app's tables.
    QSet<QString> m_fresh;
    // Held by a first sync while its transaction is open; publish and touch wait for it.
    // (Shared with the coroutines that wait on it, which may outlast this object.)
    std::shared_ptr<detail::AsyncMutex> m_gate = std::make_shared<detail::AsyncMutex>();
    detail::AsyncMutex::Guard m_firstSync;
};

} // namespace quillora::local
