#pragma once

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::local {
class Database;
}

namespace quillora::sync {

// Where and as whom the device syncs: the service's address and the user's access token.
struct SyncCredentials {
    QUrl endpoint;
    QString token;
};

// What the sync connection needs from the app: credentials, and the upload of queued local writes.
class PowerSyncBackendConnector {
public:
    virtual ~PowerSyncBackendConnector() = default;

    // None while nobody is signed in.
    virtual QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() = 0;
    // Called after the service refused the credentials; the next fetch should bring fresh ones.
    virtual void invalidateCredentials() { }
    // Uploads the oldest queued transaction (or more) and completes it; throws to be called again later.
    virtual QCoro::Task<> uploadData(local::Database& database) = 0;
};

} // namespace quillora::sync
