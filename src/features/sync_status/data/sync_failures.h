#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "core/state/stream.h"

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

// The newest 50 refused writes of the account `accountId`, newest first, live (the local database must be ready).
// Another account's refusals, kept on the same device, are never among them.
state::Stream<QList<SyncFailure>> watchSyncFailures(QString accountId);

// Empties the account's list of refused writes (every row, not only those shown); other accounts' stay.
QCoro::Task<> clearSyncFailures(QString accountId);

} // namespace quillora::sync_status
