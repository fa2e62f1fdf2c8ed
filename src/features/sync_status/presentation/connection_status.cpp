#include "features/sync_status/presentation/connection_status.h"

#include "data/local/power_sync_db.h"
#include "features/sync_status/data/sync_status_source.h"

namespace quillora::sync_status {

ConnectionStatus ConnectionStatus::_from(const sync::SyncStatus& status)
{
    SyncState state = SyncState::offline;
    if (status.connected && (status.downloading || status.uploading))
        state = SyncState::syncing;
    else if (status.connected)
        state = SyncState::synced;
    else if (status.connecting)
        state = SyncState::connecting;
    return {state, status.lastSyncedAt};
}

const state::Provider<state::AsyncValue<ConnectionStatus>> connectionStatusProvider = state::provider(
    [](state::Ref& ref) -> state::AsyncValue<ConnectionStatus> {
        if (!local::powerSyncReady)
            return state::AsyncValue<ConnectionStatus>::data(ConnectionStatus::offline());
        const std::shared_ptr<SyncStatusSource> source = ref.read(syncStatusSourceProvider);
        return ref.stream(state::Stream<ConnectionStatus>::create([source](auto onValue, auto onError) {
            const auto changed = QObject::connect(source.get(), &SyncStatusSource::statusChanged, source.get(),
                [onValue](const sync::SyncStatus& status) { onValue(ConnectionStatus::_from(status)); });
            Q_UNUSED(onError);
            return std::function<void()>([changed] { QObject::disconnect(changed); });
        }));
    },
    state::keepAlive);

} // namespace quillora::sync_status
