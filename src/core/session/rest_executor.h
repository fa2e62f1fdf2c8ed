#pragma once

#include "core/session/http_request.h"

#include <QCoro/QCoroTask>

namespace quillora::session {

// Sends a request of the table REST, remote procedure or storage interfaces with the credentials of
// the moment: the public key, and the session's access token (refreshed first when it expires soon)
// or the public key when signed out. A request that gets no answer throws NetworkException.
class RestExecutor {
public:
    virtual ~RestExecutor() = default;
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
};

} // namespace quillora::session
