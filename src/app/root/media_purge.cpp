/*
 * Empties the media cache on this device, files first and then the database rows about them, and
 * registers that work as a local purge.
 */
#include "app/root/media_purge.h"

#include "data/local/power_sync_db.h"
#include "data/sync/local_ownership.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace quillora::app {

QString mediaCacheFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(u"media"_s);
}

QCoro::Task<> purgeMediaLocally()
{
    const QString folder = mediaCacheFolder();
    QDir().mkpath(folder);
    const QDir media(folder);
    const auto entries = media.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // isDir is also true for a link to a folder. Such a link is removed as a file, so the folder
    // it points to keeps its contents.
    for (const QFileInfo& entry : entries) {
        // A single entry that cannot go is left; the others still go.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    if (local::powerSyncReady) {
        co_await local::powerSyncDb->execute(u"DELETE FROM media_cache"_s);
        co_await local::powerSyncDb->execute(u"DELETE FROM media_upload_queue"_s);
    }
}

void registerMediaPurge()
{
    // Only the function is handed over; whether the database is ready is checked when the purge
    // runs.
    sync::registerLocalPurge(u"media cache"_s, &purgeMediaLocally);
}

} // namespace quillora::app
