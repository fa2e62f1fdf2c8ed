/*
 * Answers HTTP requests on a local port from handlers a test registers by method and path. Sockets
 * feed serve as data arrives; once a request is complete it is recorded, its handler is called and
 * the reply is written. This runs on Qt signals, so the thread's event loop must turn while a
 * client waits. Each connection carries one request.
 */
#include "support/fake_backend.h"

#include <QJsonDocument>
#include <QTcpSocket>

QJsonObject FakeBackend::Request::json() const
{
    return QJsonDocument::fromJson(body).object();
}

FakeBackend::FakeBackend()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    m_port = m_server.serverPort();
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

QUrl FakeBackend::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void FakeBackend::on(const QByteArray& method, const QByteArray& path, Handler handler)
{
    // Register the path without a query string, as serve looks up the bare path; of two handlers
    // for one key, the later answers.
    m_handlers.insert(method + ' ' + path, std::move(handler));
}

QList<FakeBackend::Request> FakeBackend::requestsTo(const QByteArray& path) const
{
    QList<Request> found;
    for (const Request& request : requests) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

FakeBackend::Reply FakeBackend::json(
    int status, const QByteArray& body, QList<std::pair<QByteArray, QByteArray>> headers)
{
    headers.emplaceBack("Content-Type", "application/json");
    return {status, body, headers};
}

void FakeBackend::serve(QTcpSocket* socket)
{
    // Wait until the head and the whole body are in.
    QByteArray buffered = socket->property("buffer").toByteArray() + socket->readAll();
    // One readyRead may bring only part of a request, so the bytes so far stay on the socket for
    // the next call.
    socket->setProperty("buffer", buffered);
    const qsizetype headEnd = buffered.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffered.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    request.path
        = request.target.left(request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Only the first colon splits, so "Host: localhost:80" keeps its port; names are lowered
        // because HTTP ignores their case.
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length").toLongLong();
    // The 4 is the length of the blank-line marker. With headEnd at 100 and a Content-Length of
    // 20, nothing is answered until 124 bytes are in; a missing length counts as 0.
    if (buffered.size() < headEnd + 4 + length)
        return;
    request.body = buffered.mid(headEnd + 4, length);
    socket->setProperty("buffer", QByteArray());
    // Recorded before the lookup, so requests that end in the 404 are listed too.
    requests.append(request);

    const auto handler = m_handlers.constFind(request.method + ' ' + request.path);
    const Reply reply = handler != m_handlers.cend() ? (*handler)(request) : json(404, R"({"message":"no route"})");
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Answer\r\n";
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    if (request.method != "HEAD")
        out += reply.body;
    socket->write(out);
    socket->disconnectFromHost();
}
