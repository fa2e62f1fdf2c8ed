#pragma once

#include "data/sync/backend_connector.h"

#include "quillora_domain/sync/conflict_policy.h"

#include <QDateTime>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace quillora::session {
class BackendClient;
class RestException;
class TableQuery;
} // namespace quillora::session

namespace quillora::local {
struct CrudEntry;
}

namespace quillora::sync {

// A write the backend refused, or a queue that keeps failing, as the error reporter sends it on.
struct DiscardedWrite {
    QString code;
    QString message;
    QString op;
    QString rowId;
    QString table;
    std::optional<QString> detail;
    std::optional<QString> payload;
};

// The app's side of the sync connection: the backend session's token as credentials, and the upload of
// queued writes to the REST interface, one transaction per call, with the conflict check on versioned patches.
class SupabaseConnector : public PowerSyncBackendConnector {
public:
    using Reporter = std::function<void(const DiscardedWrite&)>;

    SupabaseConnector(session::BackendClient& client, QUrl endpoint, Reporter reporter = {});

    QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override;
    void invalidateCredentials() override;
    QCoro::Task<> uploadData(local::Database& database) override;

private:
    // `batch` names the uploaded transaction to the server (the rows it deletes are kept together).
    QCoro::Task<> send(const local::CrudEntry& entry, const QByteArray& batch);
    QCoro::Task<> _patchWithConcurrencyCheck(const local::CrudEntry& entry);
    QCoro::Task<> _recordFailure(local::Database& database, const local::CrudEntry& entry,
        const session::RestException& error, const QString& code);
    void _reportStuck(const QString& code, const QString& text);
    static void _logConflict(const domain::ConflictRecord& record);

    session::BackendClient& m_client;
    QUrl m_endpoint;
    Reporter m_reporter;
    domain::ConflictPolicy m_policy {std::chrono::seconds(2)};
    std::optional<QDateTime> m_lastStuckReport;
    std::shared_ptr<bool> m_refreshPending = std::make_shared<bool>(false);
};

// "UpdateType.put", "UpdateType.patch" or "UpdateType.delete".
QString operationText(const local::CrudEntry& entry);
// "{score: 12, remark: null}": the operation data's entries, texts unquoted.
QString payloadText(const QVariantMap& data);

} // namespace quillora::sync
