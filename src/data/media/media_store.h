#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quillora::media {

// Byte arrays kept on the device by cache key ("bucket/path").
class MediaStore {
public:
    virtual ~MediaStore() = default;

    // The bytes of the key; none when there are none or they cannot be read.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString key) = 0;
    // Replaces the key's bytes and flushes them to disk; answers the number of bytes written. A failure throws.
    virtual QCoro::Task<qint64> write(QString key, QByteArray bytes) = 0;
    // Deletes everything kept; what cannot be deleted stays, the rest still goes.
    virtual QCoro::Task<> deleteAll() = 0;
};

// The "media" folder of the application support folder, beside the local database.
QString mediaFolder();

// The name of a key's file: the SHA-256 of its UTF-8 bytes as 64 lower-case hexadecimal digits.
QString mediaFileName(const QString& key);

// One file per key, directly in the media folder, named by mediaFileName. The folder is found (and made, with
// its parents) at the first operation; files are read and written off the UI thread.
class FileMediaStore final : public MediaStore {
public:
    FileMediaStore() = default;
    // A store in another folder (tests).
    explicit FileMediaStore(QString folder)
        : m_folder(std::move(folder))
    {
    }

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<qint64> write(QString key, QByteArray bytes) override;
    QCoro::Task<> deleteAll() override;

    // The key's file (resolves the folder).
    QString fileFor(const QString& key);

private:
    const QString& folder();

    std::optional<QString> m_folder;
    bool m_resolved = false;
};

// A new FileMediaStore over the media folder.
std::shared_ptr<MediaStore> createMediaStore();

} // namespace quillora::media
