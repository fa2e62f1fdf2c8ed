#pragma once

#include "data/sync/sync_connection.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace quillora::session {
class BackendClient;
}

namespace quillora::sync {

// Deletes one kind of per-user local data (the media cache, for one).
using LocalPurge = std::function<QCoro::Task<>()>;

// Adds a purge run whenever the device's data changes hands; register before the database opens.
void registerLocalPurge(const QString& name, LocalPurge purge);
// Runs every registered purge once, in registration order; a failing one is logged and the rest still run.
QCoro::Task<> runLocalPurges();

// Where the device's database lives: "quillora.db" in the application support folder.
QCoro::Task<QString> _databasePath();

struct OpenOptions {
    std::optional<QString> path; // the database file; the application support folder's by default
    SyncOptions sync;
};

// Opens the device's database into powerSyncDb, marks it ready, connects when a session exists, and follows
// the auth events from then on (also when that first connect fails).
QCoro::Task<> openPowerSyncDatabase(session::BackendClient& client, OpenOptions options = {});

// One connect run for the signed-in user: a file owned by someone else (or nobody) is emptied and purged
// first, and its new owner recorded only once that succeeded. A run asked for while one is under way is dropped.
QCoro::Task<> guardedConnect();

// The sync connection of powerSyncDb (after openPowerSyncDatabase).
SyncConnection& powerSyncConnection();

// Test fixtures only: forgets the connection, the purges and the auth listener.
void resetOwnershipForTesting();

} // namespace quillora::sync
