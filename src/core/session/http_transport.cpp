/*
 * Sends a request through the network manager, suspends the calling task until the reply finishes,
 * and then returns the answer or throws. One flag, shared by all requests of the transport,
 * carries the reachability of the server from one request to the next.
 */
#include "core/session/http_transport.h"

#include "core/session/backend_error.h"
#include "core/session/backend_log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <utility>

#include <QCoro/QCoroNetworkReply>

namespace quillora::session {

HttpTransport::HttpTransport(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    // A 3xx answer goes back to the caller as it is, and the request's headers are not sent on to
    // another address.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpTransport::~HttpTransport()
{
    // Cut the replies loose first, so that no task resumes into an object that is going away.
    for (QNetworkReply* reply : m_network->findChildren<QNetworkReply*>()) {
        // Dropping the connections first matters because deleting a running reply aborts it, which
        // could otherwise signal the awaiting task.
        reply->disconnect();
        delete reply;
    }
}

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    // The limit applies to time without any bytes moving, not to the whole transfer.
    networkRequest.setTransferTimeout(static_cast<int>(m_timeout.count()));
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    // POST, PUT and PATCH pass a body even when it is empty; other methods do so only when they
    // have one.
    QPointer<QNetworkReply> reply
        = request.body.isEmpty() && request.method != "POST" && request.method != "PUT" && request.method != "PATCH"
        ? m_network->sendCustomRequest(networkRequest, request.method)
        : m_network->sendCustomRequest(networkRequest, request.method, request.body);
    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A connection that broke off (also in the middle of the body) is no answer, whatever its headers said.
    const bool broken = reply->error() > QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied;
    // Qt's codes below ContentAccessDenied stand for connection, timeout and proxy failures. Those
    // for statuses such as 404 start there, so they count as answers.
    if (!status.isValid() || broken) {
        const QString error = reply->errorString();
        reply->deleteLater();
        // Three failures followed by a success log one warning and one "answers again".
        if (!std::exchange(m_unreachable, true))
            qCWarning(lcBackend).noquote()
                << "The server at" << request.url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString()
                << "does not answer:" << error;
        throw NetworkException(error);
    }
    if (std::exchange(m_unreachable, false))
        qCInfo(lcBackend).noquote() << "The server at"
                                    << request.url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString()
                                    << "answers again";
    HttpResponse response;
    response.status = status.toInt();
    response.headers = reply->rawHeaderPairs();
    response.body = reply->readAll();
    reply->deleteLater();
    co_return response;
}

} // namespace quillora::session
