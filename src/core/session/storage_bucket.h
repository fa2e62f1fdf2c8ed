#pragma once

#include "core/session/http_request.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace quillora::session {

class RestExecutor;

struct FileOptions {
    QString cacheControl = QStringLiteral("3600"); // seconds, sent as max-age
    QString contentType = QStringLiteral("application/octet-stream");
    bool upsert = false; // replace an object already at the path
};

struct ListOptions {
    int limit = 100;
    int offset = 0;
    QString sortColumn = QStringLiteral("name");
    bool ascending = true;
};

// The objects of one storage bucket; paths are relative to the bucket ("school-1/badge.png").
// Refusals throw StorageException, whose effectiveStatus() is the real status the body carries.
class StorageBucket {
public:
    StorageBucket(std::shared_ptr<RestExecutor> executor, QUrl storageUrl, QString bucket);

    // Answers the object's key, "bucket/path".
    QCoro::Task<QString> upload(QString path, QByteArray data, FileOptions options = {}) const;
    // Replaces the object at the path (or creates it).
    QCoro::Task<QString> update(QString path, QByteArray data, FileOptions options = {}) const;
    QCoro::Task<QByteArray> download(QString path) const;
    // A full address that anyone may fetch for `expiresIn` seconds.
    QCoro::Task<QUrl> createSignedUrl(QString path, int expiresIn) const;
    // Answers the objects removed; paths that held nothing are left out.
    QCoro::Task<QJsonArray> remove(QStringList paths) const;
    QCoro::Task<QJsonArray> list(QString prefix = {}, ListOptions options = {}) const;
    QUrl publicUrl(const QString& path) const;

    // The upload request as it will be sent, before the credentials are added.
    HttpRequest uploadRequest(const QString& path, const QByteArray& data, const FileOptions& options,
        const QByteArray& method = "POST") const;

private:
    QUrl objectUrl(const QString& kind, const QString& path) const;

    std::shared_ptr<RestExecutor> m_executor;
    QUrl m_storageUrl;
    QString m_bucket;
};

} // namespace quillora::session
