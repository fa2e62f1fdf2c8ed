#pragma once

#include "core/session/http_request.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>

class QNetworkAccessManager;

namespace quillora::session {

// Sends requests over one QNetworkAccessManager. Any HTTP answer is returned, whatever its status;
// a request that gets no answer throws NetworkException. When the transport is destroyed, requests
// still under way are dropped and their awaiting tasks are never resumed.
class HttpTransport : public QObject {
    Q_OBJECT
public:
    explicit HttpTransport(QObject* parent = nullptr);
    ~HttpTransport() override;

    QCoro::Task<HttpResponse> send(HttpRequest request);

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

private:
    QNetworkAccessManager* m_network;
    std::chrono::milliseconds m_timeout {30000};
    // Whether the last request found no server, so the debug log tells each change once, not every retry.
    bool m_unreachable = false;
};

} // namespace quillora::session
