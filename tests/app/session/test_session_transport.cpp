// What the HTTP transport makes of answers that arrive whole, and of connections that break off.
#include "core/async/run_task.h"
#include "core/session/backend_error.h"
#include "core/session/http_transport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;
using quillora::session::HttpRequest;
using quillora::session::HttpResponse;
using quillora::session::HttpTransport;
using quillora::session::NetworkException;

namespace {

// Answers every connection with `raw` once the request has arrived, then closes it.
class RawServer : public QTcpServer {
public:
    // The bytes go out exactly as given, so a test row decides both the status line and how much
    // of the promised body really follows.
    explicit RawServer(QByteArray raw)
        : m_raw(std::move(raw))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            // The socket is the context object too, so this handler goes away with it.
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                // An empty `m_raw` writes nothing, and the client just sees the connection close.
                // Otherwise disconnectFromHost() lets the pending bytes go out before it closes.
                socket->write(m_raw);
                socket->flush();
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
        // No port is named, so the system picks a free one and the test reads it back with
        // serverPort().
        listen(QHostAddress::LocalHost);
    }

private:
    QByteArray m_raw;
};

} // namespace

class TransportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("status"); // 0: the transport reports a broken connection
        QTest::addColumn<QByteArray>("body");
        // The header matches the body here: {"a":1} is 7 bytes long.
        QTest::newRow("whole answer") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n{\"a\":1}") << 200
                                      << QByteArray("{\"a\":1}");
        QTest::newRow("refusal with its body")
            << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\n{}") << 404 << QByteArray("{}");
        // The header promises 100 bytes and 7 arrive before the close. The 200 was received, yet
        // half a body must not pass for an answer.
        QTest::newRow("body cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n[{\"id\":") << 0
                                        << QByteArray();
        QTest::newRow("no answer at all") << QByteArray() << 0 << QByteArray();
    }

    void answers()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        RawServer server(raw);
        HttpTransport transport;
        HttpRequest request;
        request.url = QUrl(u"http://127.0.0.1:%1/x"_s.arg(server.serverPort()));
        if (status == 0) {
            // The server lives on this thread too, so it can answer only while runTask keeps the
            // event loop turning.
            QVERIFY_THROWS_EXCEPTION(NetworkException, quillora::async::runTask(transport.send(request)));
            return;
        }
        const HttpResponse response = quillora::async::runTask(transport.send(request));
        // A 404 reaches this point as well: a refusal from the server is an ordinary response with
        // its body, not an exception.
        QCOMPARE(response.status, status);
        QCOMPARE(response.body, body);
    }
};

QTEST_GUILESS_MAIN(TransportTest)
#include "test_session_transport.moc"
