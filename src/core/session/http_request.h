#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <utility>

namespace quillora::session {

using HttpHeader = std::pair<QByteArray, QByteArray>;

// One request as it goes on the wire. Header names compare without regard to case.
struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<HttpHeader> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    void setHeader(const QByteArray& name, const QByteArray& value);
    // The path and query exactly as sent ("/rest/v1/t?select=id").
    QByteArray target() const;
};

struct HttpResponse {
    int status = 0;
    QList<HttpHeader> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    bool isSuccess() const { return status >= 200 && status < 300; }
};

} // namespace quillora::session
