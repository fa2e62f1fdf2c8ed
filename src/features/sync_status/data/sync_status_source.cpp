#include "features/sync_status/data/sync_status_source.h"

#include "data/local/power_sync_db.h"
#include "data/sync/local_ownership.h"

namespace quillora::sync_status {

ConnectionStatusSource::ConnectionStatusSource(sync::SyncConnection& connection)
    : m_connection(&connection)
{
    connect(&connection, &sync::SyncConnection::statusChanged, this, &SyncStatusSource::statusChanged);
    connect(&connection, &QObject::destroyed, this, &SyncStatusSource::ended);
}

sync::SyncStatus ConnectionStatusSource::current() const
{
    return m_connection ? m_connection->status() : sync::SyncStatus();
}

void ManualSyncStatusSource::set(const sync::SyncStatus& status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged(m_status);
}

const state::Provider<std::shared_ptr<SyncStatusSource>> syncStatusSourceProvider = state::provider(
    [](state::Ref&) -> std::shared_ptr<SyncStatusSource> {
        // The connection is made in the same step that marks the database ready.
        if (local::powerSyncReady)
            return std::make_shared<ConnectionStatusSource>(sync::powerSyncConnection());
        return std::make_shared<ManualSyncStatusSource>();
    },
    state::keepAlive);

} // namespace quillora::sync_status
