/*
 * Turns operations on a bucket's objects into HTTP requests and decodes their answers. Public
 * methods build the whole request, with objectUrl() and encodedPath() checking and escaping the
 * path, then hand it to one of the run coroutines. Those send it through the shared executor by
 * way of sendChecked(), which throws for a status of 400 or more, and pick the wanted part out of
 * the body. Since the public methods are not coroutines themselves, a bad path throws at the call
 * and not at the co_await.
 */
#include "core/session/storage_bucket.h"

#include "core/session/backend_error.h"
#include "core/session/rest_executor.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace quillora::session {
namespace {

// Each segment percent-encoded; empty segments dropped. A segment that would climb out of the
// bucket is refused here already (the server refuses it too).
QString encodedPath(const QString& path)
{
    QStringList segments;
    // For example, "/school-1//a b.png" becomes "school-1/a%20b.png". Splitting comes before
    // encoding, so the slashes between segments stay as separators.
    for (const QString& segment : path.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u"."_s || segment == u".."_s || segment.contains(QChar(0)))
            throw StorageException(400, u"400"_s, u"InvalidKey"_s, u"Invalid Input"_s, u"Invalid key: %1"_s.arg(path));
        segments.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    }
    // An empty path, or one of slashes only, would otherwise address the bucket and not an object.
    if (segments.isEmpty())
        throw StorageException(400, u"400"_s, u"InvalidKey"_s, u"Invalid Input"_s, u"An object path is needed"_s);
    return segments.join(u'/');
}

QJsonValue json(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A body that does not parse gives an empty object, so callers see a missing field or an empty
    // array and no exception.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// The parameters are taken by value because the coroutine outlives its caller's arguments; its
// frame keeps the executor alive until the answer is in.
QCoro::Task<HttpResponse> sendChecked(std::shared_ptr<RestExecutor> executor, HttpRequest request)
{
    HttpResponse response = co_await executor->send(std::move(request));
    if (response.status >= 400)
        throw decodeStorageError(response.status, response.body);
    co_return response;
}

HttpRequest jsonRequest(const QByteArray& method, const QUrl& url, const QJsonObject& body)
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.setHeader("Content-Type", "application/json");
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return request;
}

QCoro::Task<QString> runUpload(std::shared_ptr<RestExecutor> executor, HttpRequest request)
{
    const HttpResponse response = co_await sendChecked(std::move(executor), std::move(request));
    co_return json(response.body).toObject().value(u"Key"_s).toString();
}

QCoro::Task<QByteArray> runDownload(std::shared_ptr<RestExecutor> executor, HttpRequest request)
{
    const HttpResponse response = co_await sendChecked(std::move(executor), std::move(request));
    co_return response.body;
}

QCoro::Task<QJsonArray> runArray(std::shared_ptr<RestExecutor> executor, HttpRequest request)
{
    const HttpResponse response = co_await sendChecked(std::move(executor), std::move(request));
    co_return json(response.body).toArray();
}

QCoro::Task<QUrl> runSign(std::shared_ptr<RestExecutor> executor, HttpRequest request, QUrl storageUrl)
{
    const HttpResponse response = co_await sendChecked(std::move(executor), std::move(request));
    const QString signedPath = json(response.body).toObject().value(u"signedURL"_s).toString();
    // An answer without the field would otherwise yield the bare storage URL as if it were a
    // signed address.
    if (signedPath.isEmpty())
        throw StorageException(response.status, QString::number(response.status), u"InvalidResponse"_s, {},
            u"The signing answer carried no address"_s);
    // The two are joined as text with no slash put between them, so the signed path has to begin
    // with its own.
    co_return QUrl::fromEncoded(storageUrl.toEncoded() + signedPath.toUtf8(), QUrl::TolerantMode);
}

} // namespace

StorageBucket::StorageBucket(std::shared_ptr<RestExecutor> executor, QUrl storageUrl, QString bucket)
    : m_executor(std::move(executor))
    , m_storageUrl(std::move(storageUrl))
    , m_bucket(std::move(bucket))
{
}

QUrl StorageBucket::objectUrl(const QString& kind, const QString& path) const
{
    // The address is built as <storage>/object[/kind]/<bucket>[/path], already escaped, so the
    // conversion to Latin-1 below loses nothing.
    QString encoded = m_storageUrl.toString(QUrl::FullyEncoded) + u"/object"_s;
    if (!kind.isEmpty())
        encoded += u'/' + kind;
    encoded += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(m_bucket));
    // Null and empty differ here: a null path leaves the object part out, as remove() and list()
    // need, while an empty one that is not null reaches encodedPath() and is refused.
    if (!path.isNull())
        encoded += u'/' + encodedPath(path);
    return QUrl::fromEncoded(encoded.toLatin1(), QUrl::StrictMode);
}

HttpRequest StorageBucket::uploadRequest(
    const QString& path, const QByteArray& data, const FileOptions& options, const QByteArray& method) const
{
    HttpRequest request;
    request.method = method;
    request.url = objectUrl({}, path);
    request.setHeader("Content-Type", options.contentType.toUtf8());
    request.setHeader("Cache-Control", "max-age=" + options.cacheControl.toUtf8());
    request.setHeader("x-upsert", options.upsert ? "true" : "false");
    request.body = data;
    return request;
}

QCoro::Task<QString> StorageBucket::upload(QString path, QByteArray data, FileOptions options) const
{
    // The request is complete before the coroutine starts, and the task holds its own executor
    // reference, so it does not depend on this bucket staying alive.
    return runUpload(m_executor, uploadRequest(path, data, options));
}

QCoro::Task<QString> StorageBucket::update(QString path, QByteArray data, FileOptions options) const
{
    return runUpload(m_executor, uploadRequest(path, data, options, "PUT"));
}

QCoro::Task<QByteArray> StorageBucket::download(QString path) const
{
    HttpRequest request;
    // The method is left at the default of HttpRequest.
    request.url = objectUrl(u"authenticated"_s, path);
    return runDownload(m_executor, std::move(request));
}

QCoro::Task<QUrl> StorageBucket::createSignedUrl(QString path, int expiresIn) const
{
    return runSign(
        m_executor, jsonRequest("POST", objectUrl(u"sign"_s, path), {{u"expiresIn"_s, expiresIn}}), m_storageUrl);
}

QCoro::Task<QJsonArray> StorageBucket::remove(QStringList paths) const
{
    QJsonArray prefixes;
    // Every path is checked before anything is sent, so one bad path refuses the whole call. The
    // body carries the paths as given, since JSON text needs no percent-encoding; the encoded
    // result is dropped.
    for (const QString& path : paths) {
        encodedPath(path); // refuses a path that climbs out of the bucket
        prefixes.append(path);
    }
    return runArray(m_executor, jsonRequest("DELETE", objectUrl({}, QString()), {{u"prefixes"_s, prefixes}}));
}

QCoro::Task<QJsonArray> StorageBucket::list(QString prefix, ListOptions options) const
{
    const QJsonObject body {{u"prefix"_s, prefix}, {u"limit"_s, options.limit}, {u"offset"_s, options.offset},
        {u"sortBy"_s,
            QJsonObject {{u"column"_s, options.sortColumn}, {u"order"_s, options.ascending ? u"asc"_s : u"desc"_s}}}};
    // The prefix travels in the body and is not put through encodedPath(), so an empty one is
    // accepted.
    return runArray(m_executor, jsonRequest("POST", objectUrl(u"list"_s, QString()), body));
}

QUrl StorageBucket::publicUrl(const QString& path) const
{
    return objectUrl(u"public"_s, path);
}

} // namespace quillora::session
