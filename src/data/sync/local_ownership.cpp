/*
 * Ties the local database to one signed-in user. openPowerSyncDatabase opens it, fills the shared
 * state and listens for auth events; a sign-in, or a session already present, leads to
 * guardedConnect. That compares the session's user with the owner recorded in app_meta and, when
 * they differ, clears the synced data, runs the registered purges and records the new owner before
 * connecting. A purge must be registered before that point to take part.
 */
#include "data/sync/local_ownership.h"

#include "core/async/error_sink.h"
#include "core/async/run.h"
#include "core/session/auth_client.h"
#include "core/session/backend_client.h"
#include "data/error_log/error_reporter.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "data/sync/supabase_connector.h"

#include <QDir>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <vector>

using namespace Qt::StringLiterals;

namespace quillora::sync {

namespace {

Q_LOGGING_CATEGORY(lcOwnership, "quillora.sync.owner")

struct NamedPurge {
    QString name;
    LocalPurge purge;
};

struct OwnershipState {
    std::vector<NamedPurge> purges;
    // Borrowed, not owned: the client must outlive its use through this state.
    session::BackendClient* client = nullptr;
    std::unique_ptr<SyncConnection> connection;
    std::shared_ptr<SupabaseConnector> connector;
    SyncOptions options;
    bool connecting = false;
    std::unique_ptr<session::AuthSubscription> listener;
};

OwnershipState& state()
{
    static OwnershipState instance;
    return instance;
}

// None when the row is missing, is not text or cannot be read; guardedConnect then clears the data
// as it would for another user.
QCoro::Task<std::optional<QString>> recordedOwner()
{
    try {
        const auto row = co_await local::powerSyncDb->getOptional(u"SELECT v FROM app_meta WHERE k = 'user_id'"_s);
        if (row && row->value(u"v").typeId() == QMetaType::QString)
            co_return row->value(u"v").toString();
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<> onAuthEvent(session::AuthChangeEvent event)
{
    auto& s = state();
    switch (event) {
    case session::AuthChangeEvent::signedIn:
        co_await guardedConnect();
        break;
    case session::AuthChangeEvent::signedOut:
        // Signing out removes neither the rows nor the owner record here, so the same user can
        // come back without a clearing.
        s.connector.reset();
        if (s.connection)
            co_await s.connection->disconnect();
        break;
    case session::AuthChangeEvent::tokenRefreshed:
        if (s.connector)
            async::run(s.connector->fetchCredentials(), u"credential prefetch"_s);
        break;
    default:
        break;
    }
}

} // namespace

void registerLocalPurge(const QString& name, LocalPurge purge)
{
    state().purges.push_back({name, std::move(purge)});
}

QCoro::Task<> runLocalPurges()
{
    // A copy, as a purge registered while another is awaited could otherwise invalidate the loop's
    // iterators.
    const auto purges = state().purges;
    for (const auto& entry : purges) {
        try {
            co_await entry.purge();
        } catch (...) {
            qCDebug(lcOwnership).noquote() << u"local purge \""_s + entry.name + u"\" failed: "_s
                    + async::describeException(std::current_exception());
        }
    }
}

QCoro::Task<QString> _databasePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    co_return QDir(folder).filePath(u"quillora.db"_s);
}

QCoro::Task<> openPowerSyncDatabase(session::BackendClient& client, OpenOptions options)
{
    auto& s = state();
    // No co_await inside ?: here: GCC 12 mishandles the temporaries of that form.
    QString path;
    if (options.path)
        path = *options.path;
    else
        path = co_await _databasePath();
    auto database = std::make_shared<local::Database>(path);
    local::powerSyncDb = database;
    co_await database->waitForReady();
    // Set before any sync connect, so code waiting for the local database does not wait for the
    // service.
    local::powerSyncReady.set();
    s.client = &client;
    s.options = std::move(options.sync);
    s.connection = std::make_unique<SyncConnection>(*database);
    s.connector.reset();
    s.connecting = false;
    // Listening starts before the first connect, so a failed start does not leave later sign-ins unchecked.
    s.listener = std::make_unique<session::AuthSubscription>(client.auth().onAuthStateChange(s.connection.get(),
        [](const session::AuthState& auth) { async::run(onAuthEvent(auth.event), u"sync auth event"_s); }));
    if (client.auth().currentSession())
        co_await guardedConnect();
}

QCoro::Task<> guardedConnect()
{
    auto& s = state();
    if (s.connecting || !s.client || !s.connection)
        co_return;
    // No co_await stands between the test above and this line, so a call made during a later
    // suspension sees the flag. ClearFlag lowers it on every way out, a throw included.
    s.connecting = true;
    struct ClearFlag {
        ~ClearFlag() { state().connecting = false; }
    } clearFlag;

    // A sign-in while this runs is not run on its own: when the user changed meanwhile, the check starts again
    // for the new one, so the owner row never names another user than the one whose rows come down.
    QString userId;
    // For user A the first pass stores the id and checks the owner; the second finds A unchanged
    // and leaves the loop. If B has signed in meanwhile, B is checked in turn; if nobody is signed
    // in any more, nothing connects.
    for (;;) {
        const auto session = s.client->auth().currentSession();
        if (!session || session->user.id.isEmpty())
            co_return;
        if (session->user.id == userId)
            break;
        userId = session->user.id;
        if (co_await recordedOwner() == userId)
            continue;
        bool cleared = true;
        try {
            co_await s.connection->disconnectAndClear();
        } catch (...) {
            cleared = false;
            qCWarning(lcOwnership).noquote()
                << u"clearing the previous user's data failed: "_s + async::describeException(std::current_exception());
        }
        // The previous user's rows are still there: they must not pass to this user. The next sign-in retries.
        if (!cleared)
            co_return;
        // The owner is recorded only after the purges, so a stop in between leaves the mismatch
        // and the next run clears again.
        co_await runLocalPurges();
        try {
            const local::Params owner {userId};
            co_await local::powerSyncDb->execute(
                u"INSERT OR REPLACE INTO app_meta (id, k, v) VALUES ('owner', 'user_id', ?)"_s, owner);
        } catch (...) {
        }
    }
    s.connector = std::make_shared<SupabaseConnector>(
        *s.client, s.client->config().url, error_log::discardedWriteReporter(*s.client));
    co_await s.connection->connect(s.connector, s.options);
}

// Valid only between openPowerSyncDatabase making the connection and a reset.
SyncConnection& powerSyncConnection()
{
    return *state().connection;
}

void resetOwnershipForTesting()
{
    auto& s = state();
    // Goes before the connection, which it was subscribed with as its context.
    s.listener.reset();
    s.connector.reset();
    s.connection.reset();
    s.purges.clear();
    s.client = nullptr;
    s.connecting = false;
}

} // namespace quillora::sync
