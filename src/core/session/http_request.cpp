/*
 * Finds and replaces headers by name for requests and responses, and cuts the request target out
 * of the full address.
 */
#include "core/session/http_request.h"

namespace quillora::session {
namespace {

QByteArray find(const QList<HttpHeader>& headers, const QByteArray& name)
{
    // The first match wins; an absent header and an empty one look the same to the caller.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

} // namespace

QByteArray HttpRequest::header(const QByteArray& name) const
{
    return find(headers, name);
}

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value)
{
    // Drops every spelling of the name first, so setting "apikey" replaces an earlier "ApiKey".
    headers.removeIf([&](const HttpHeader& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

QByteArray HttpRequest::target() const
{
    return url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
}

QByteArray HttpResponse::header(const QByteArray& name) const
{
    return find(headers, name);
}

} // namespace quillora::session
