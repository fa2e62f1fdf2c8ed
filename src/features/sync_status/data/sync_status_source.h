#pragma once

#include "core/state/provider.h"
#include "data/sync/sync_status.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace quillora::sync {
class SyncConnection;
}

namespace quillora::sync_status {

// The sync client's status as the screens read it: the current value, a signal for every change made after a
// listener connected, and the end of the stream when the client goes away.
class SyncStatusSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual sync::SyncStatus current() const = 0;

Q_SIGNALS:
    void statusChanged(const quillora::sync::SyncStatus& status);
    void ended();
};

// The status of a sync connection; offline once the connection has gone.
class ConnectionStatusSource final : public SyncStatusSource {
    Q_OBJECT
public:
    explicit ConnectionStatusSource(sync::SyncConnection& connection);
    sync::SyncStatus current() const override;

private:
    QPointer<sync::SyncConnection> m_connection;
};

// A status set by hand: offline until told otherwise. Stands in where there is no connection, and in tests.
class ManualSyncStatusSource final : public SyncStatusSource {
    Q_OBJECT
public:
    using SyncStatusSource::SyncStatusSource;
    sync::SyncStatus current() const override { return m_status; }
    // Changes the status and tells the listeners (only when it differs).
    void set(const sync::SyncStatus& status);
    // Ends the stream, as a client that went away.
    void end() { Q_EMIT ended(); }

private:
    sync::SyncStatus m_status;
};

// The sync client's status (kept): the connection of the local database once it is ready, a constant offline
// source before that.
extern const state::Provider<std::shared_ptr<SyncStatusSource>> syncStatusSourceProvider;

} // namespace quillora::sync_status
