#pragma once

#include <QJsonObject>

#include <string>

namespace quillora::backend {

// Who sends a request: the user of a valid access token, or nobody (the public key alone).
struct Caller {
    std::string uid; // empty: anonymous
    std::string sessionId;
    std::string aal;
    QJsonObject claims;

    bool signedIn() const { return !uid.empty(); }
};

} // namespace quillora::backend
