/*
 * Keeps the bytes of a key in one file, named by a hash of the key, in a folder resolved at first
 * use. The coroutines work out the path on the calling thread, hand the blocking file work to
 * QtConcurrent and resume with its result. The functions run there get the path and bytes as
 * arguments and touch no member of the store. Their failures come back as values: a read gives
 * none, a write gives a reason that is thrown after the await.
 */
#include "data/media/media_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::media {
namespace {

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll() returns what it got before an error, so without this check a cut-off picture would
    // pass for a whole one.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// The bytes written, or the reason they could not be (an exception would reach the UI thread wrapped).
struct Written {
    qint64 bytes = -1;
    QString error;
};

Written writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {-1, file.errorString()};
    const qint64 written = file.write(bytes);
    // QFile buffers its writes, so a full disk may show only at the flush.
    if (written != bytes.size() || !file.flush())
        return {-1, file.errorString()};
    file.close();
    return {written, {}};
}

void deleteEntries(const QString& folder)
{
    const QDir media(folder);
    if (!media.exists())
        return;
    const auto entries = media.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // A link to a folder goes through QFile::remove, which drops the link and leaves its target
    // alone.
    for (const QFileInfo& entry : entries) {
        // An entry that cannot go stays; the others still go.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

} // namespace

QString mediaFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(u"media"_s);
}

QString mediaFileName(const QString& key)
{
    // The hash gives a flat name of fixed length, so the slashes in a key such as
    // "student-photos/a/b.jpg" do not turn into folders.
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

const QString& FileMediaStore::folder()
{
    if (!m_resolved) {
        if (!m_folder)
            m_folder = mediaFolder();
        QDir().mkpath(*m_folder);
        m_resolved = true;
    }
    return *m_folder;
}

QString FileMediaStore::fileFor(const QString& key)
{
    return QDir(folder()).filePath(mediaFileName(key));
}

QCoro::Task<std::optional<QByteArray>> FileMediaStore::read(QString key)
{
    const QString path = fileFor(key);
    co_return co_await QtConcurrent::run(&readFile, path);
}

QCoro::Task<qint64> FileMediaStore::write(QString key, QByteArray bytes)
{
    const QString path = fileFor(key);
    const Written written = co_await QtConcurrent::run(&writeFile, path, std::move(bytes));
    // Only -1 means failure; an empty array writes 0 bytes and succeeds.
    if (written.bytes < 0)
        throw std::runtime_error(u"Cannot write the media file %1: %2"_s.arg(path, written.error).toStdString());
    co_return written.bytes;
}

QCoro::Task<> FileMediaStore::deleteAll()
{
    const QString media = folder();
    co_await QtConcurrent::run(&deleteEntries, media);
}

std::shared_ptr<MediaStore> createMediaStore()
{
    return std::make_shared<FileMediaStore>();
}

} // namespace quillora::media
