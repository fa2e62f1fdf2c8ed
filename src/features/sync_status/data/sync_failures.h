#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace quillora::sync_status {

// A write the backend refused for good, as the upload connector recorded it; the time is the stored text.
struct SyncFailure {
    QString tableName;
    QString op;
    QString code;
    QString message;
    QString detail;
    QString at;

    friend bool operator==(const SyncFailure&, const SyncFailure&) = default;
};

// How many writes wait in the upload queue, live; 0 while the local database is not ready.
extern const state::Provider<state::AsyncValue<int>> pendingUploadsProvider;

// The newest 50 refused writes, newest first, live; empty while the local database is not ready.
extern const state::Provider<state::AsyncValue<QList<SyncFailure>>> syncFailuresProvider;

// Empties the list of refused writes (every row, not only those shown).
QCoro::Task<> clearSyncFailures();

} // namespace quillora::sync_status
