#pragma once

#include <QDateTime>

#include <optional>

namespace quillora::sync {

// Where the sync connection stands: reaching the service, holding a connection, bringing changes down,
// sending local writes up, and when the last complete download reached the app's tables.
struct SyncStatus {
    bool connected = false;
    bool connecting = false;
    bool downloading = false;
    bool uploading = false;
    std::optional<QDateTime> lastSyncedAt;

    bool hasSynced() const { return lastSyncedAt.has_value(); }
    friend bool operator==(const SyncStatus&, const SyncStatus&) = default;
};

} // namespace quillora::sync
