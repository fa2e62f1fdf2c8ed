#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>

// A tiny HTTP/1.1 server on loopback that answers from handlers and records every request.
class FakeBackend : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query as sent
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        QJsonObject json() const;
        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
    };
    using Handler = std::function<Reply(const Request&)>;

    FakeBackend();

    QUrl url() const;
    // Answers requests of that method and path (without the query); unknown ones get 404.
    void on(const QByteArray& method, const QByteArray& path, Handler handler);
    // Stops accepting connections, as a server that went away.
    void stop() { m_server.close(); }

    QList<Request> requests;
    QList<Request> requestsTo(const QByteArray& path) const;

    static Reply json(int status, const QByteArray& body, QList<std::pair<QByteArray, QByteArray>> headers = {});

private:
    void serve(class QTcpSocket* socket);

    QTcpServer m_server;
    quint16 m_port = 0;
    QHash<QByteArray, Handler> m_handlers;
};
