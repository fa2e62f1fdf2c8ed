/*
 * Finds the service's base address and builds call addresses from it. Candidates are tried in
 * order and pass through usableUrl(), which turns down unfit ones, so a blank or malformed setting
 * falls through to the next source.
 */
#include "core/product/product_service_config.h"

#include "core/session/backend_config.h"

#include <QProcessEnvironment>
#include <QSettings>

#include <optional>

using namespace Qt::StringLiterals;

namespace quillora::product {

namespace {

// The address without a trailing slash, or none when the text is not an http or https address.
std::optional<QUrl> usableUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QUrl url(trimmed, QUrl::StrictMode);
    // A query or fragment is refused because urlOf() extends the path, and either would end up
    // behind each call's path.
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s) || url.host().isEmpty()
        || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path, QUrl::TolerantMode);
    return url;
}

} // namespace

// Accepts `path` with or without its leading slash. It is set as a path only, so a "?" in it is
// encoded and starts no query.
QUrl ProductServiceConfig::urlOf(const QString& path) const
{
    QUrl url = baseUrl;
    url.setPath(baseUrl.path() + (path.startsWith(u'/') ? path : u'/' + path));
    return url;
}

ProductServiceConfig ProductServiceConfig::resolve()
{
    const QSettings settings;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The backend's address as the backend client finds it (environment, setting, build).
    QUrl backendUrl(session::BackendConfig::buildUrl());
    // The environment goes before the setting; the build's address stays when neither is usable.
    for (const QString& candidate :
        {environment.value(u"QUILLORA_BACKEND_URL"_s), settings.value(u"backend/url"_s).toString()}) {
        if (const std::optional<QUrl> url = usableUrl(candidate)) {
            backendUrl = *url;
            break;
        }
    }
    return resolve(settings, environment, backendUrl);
}

ProductServiceConfig ProductServiceConfig::resolve(
    const QSettings& settings, const QProcessEnvironment& environment, const QUrl& backendUrl)
{
    for (const QString& candidate :
        {environment.value(u"QUILLORA_PRODUCT_URL"_s), settings.value(u"product/url"_s).toString(), buildUrl()}) {
        if (const std::optional<QUrl> url = usableUrl(candidate))
            return {*url};
    }
    // The backend's address is the last resort: cleaned like the others when usable, otherwise
    // returned as it was given.
    return {usableUrl(backendUrl.toString()).value_or(backendUrl)};
}

} // namespace quillora::product
