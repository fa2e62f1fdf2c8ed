/*
 * Asks the version service for its manifest over HTTP and reduces the answer to either a complete
 * manifest or the failed one. The fetch builds the address, waits for the reply and passes status
 * and body to the parser, which rejects the whole answer as soon as one field has the wrong type.
 * A separate check decides whether a download address may be opened.
 */
#include "features/updates/data/update_manifest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <qcoro/qcoronetworkreply.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::updates {

namespace {

// Carries a wrongly typed field from textOrNull out to parseUpdateManifest, which turns it into
// the failed manifest.
struct BadManifest : std::runtime_error {
    BadManifest()
        : std::runtime_error("bad version manifest")
    {
    }
};

std::optional<QString> textOrNull(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw BadManifest();
    return value.toString();
}

} // namespace

UpdateManifest parseUpdateManifest(int status, const QByteArray& body)
{
    if (status >= 300)
        return UpdateManifest::failed();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return UpdateManifest::failed();
    const QJsonObject object = document.object();
    try {
        UpdateManifest manifest;
        manifest.latest = textOrNull(object, u"latest"_s);
        manifest.minimumSupported = textOrNull(object, u"minimum_supported"_s);
        manifest.downloadUrl = textOrNull(object, u"download_url"_s);
        manifest.fetched = true;
        return manifest;
    } catch (const BadManifest&) {
        return UpdateManifest::failed();
    }
}

QCoro::Task<UpdateManifest> fetchUpdateManifest(QNetworkAccessManager& network, QUrl base)
{
    QUrl address = base;
    QString path = address.path();
    // Trailing slashes go first, so a base path of /api/ gives /api/app/version without a doubled
    // slash.
    while (path.endsWith(u'/'))
        path.chop(1);
    address.setPath(path + u"/app/version"_s);
    QNetworkRequest request(address);
    request.setTransferTimeout(static_cast<int>(versionCheckTimeout.count()));
    // The reply can be deleted during the wait, for instance together with its manager; the
    // guarded pointer then reads null.
    QPointer<QNetworkReply> reply = network.get(request);
    co_await reply.get();
    if (!reply)
        co_return UpdateManifest::failed();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    // Without an HTTP status no response came back, as when the connection fails.
    if (!status.isValid())
        co_return UpdateManifest::failed();
    co_return parseUpdateManifest(status.toInt(), body);
}

bool isOpenableDownloadUrl(const QString& address)
{
    // Strict parsing rejects a malformed address instead of repairing it.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

} // namespace quillora::updates
