#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "data/sync/sync_status.h"

#include <QDateTime>

#include <optional>

namespace quillora::sync_status {

enum class SyncState { synced, syncing, connecting, offline };

// Whether the device is online and in step, and when the last sync completed.
struct ConnectionStatus {
    SyncState state = SyncState::offline;
    std::optional<QDateTime> lastSyncedAt;

    static ConnectionStatus offline() { return {}; }
    // Connected and moving data: syncing; connected: synced; trying to connect: connecting; else offline.
    static ConnectionStatus _from(const sync::SyncStatus& status);

    friend bool operator==(const ConnectionStatus&, const ConnectionStatus&) = default;
};

// The connection status for the whole program (kept). Offline once, and nothing more, when the local database
// was not ready when it was first read; otherwise each change of the sync client's status, mapped, with no
// value until the first change arrives.
extern const state::Provider<state::AsyncValue<ConnectionStatus>> connectionStatusProvider;

} // namespace quillora::sync_status
