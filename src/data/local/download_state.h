#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>
#include <vector>

namespace quillora::local {

class Database;

// One change of a sync answer as the download state keeps it: a put carries the row's JSON text.
struct DownloadChange {
    enum class Kind { put, remove };
    Kind kind = Kind::put;
    QString bucket;
    QString table;
    QString id;
    qint64 opId = 0;
    QString data;
};

// What the service says a bucket holds; count and checksum are none where it said nothing.
struct BucketSummary {
    QString name;
    std::optional<qint64> count;
    std::optional<qint64> checksum;
};

// One answer of the sync service, to store in one transaction.
struct DownloadAnswer {
    QStringList droppedBuckets; // removed or reset: their rows go, they are fetched from the start
    std::vector<DownloadChange> changes;
    std::vector<BucketSummary> buckets; // each one's cursor moves to `cursor`
    qint64 cursor = 0;
    bool complete = false; // a checkpoint with nothing more to come: the summaries are checked
};

// A bucket whose rows held differ from the service's summary (by count, else by checksum).
struct BucketMismatch {
    QString name;
    bool countDiffers = false;
};

// What the sync download keeps beside the app's tables: the cursor of each bucket (`qs_bucket`), the rows each
// bucket holds with their checksums (`qs_row`) and the rows to rebuild at the next publish (`qs_touched`). The
// app's tables change only at publish, from the latest op any bucket holds for a row.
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

private:
    Database& m_database;
};

} // namespace quillora::local
