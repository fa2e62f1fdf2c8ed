/*
 * Builds the surroundings of each media test: a database installed in process-wide globals, and a
 * client with an in-memory session store aimed at the fake backend. The ready flag is set only
 * after the database has opened and been installed, and the destructor clears both, so two
 * fixtures must not be alive at once. The path helpers derive their routes from a reference's
 * cache key.
 */
#include "media_fixture.h"

#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace quillora::media::testing {

MediaFixture::MediaFixture()
{
    auto database = std::make_shared<local::Database>(dir.filePath(u"quillora.db"_s));
    run(database->waitForReady());
    local::powerSyncDb = database;
    local::powerSyncReady.set();
    session::AuthOptions options;
    // Without automatic refresh, a new token is issued only when something asks for one, which
    // keeps sessionsIssued exact.
    options.autoRefreshToken = false;
    client = std::make_shared<session::BackendClient>(session::BackendConfig {backend.url(), u"anon-key"_s},
        std::make_shared<session::InMemorySessionStore>(), options);
    run(client->initialize());
    // One route serves both sign-in and refresh: signIn() yields token-1, and a refresh after it
    // yields token-2.
    backend.on("POST", "/auth/v1/token", [this](const FakeBackend::Request&) {
        ++sessionsIssued;
        const QJsonObject session {{u"access_token"_s, u"token-%1"_s.arg(sessionsIssued)},
            {u"refresh_token"_s, u"refresh-%1"_s.arg(sessionsIssued)}, {u"token_type"_s, u"bearer"_s},
            {u"expires_in"_s, 3600}, {u"user"_s, QJsonObject {{u"id"_s, u"user-1"_s}, {u"email"_s, u"t@x.test"_s}}}};
        return FakeBackend::json(200, QJsonDocument(session).toJson(QJsonDocument::Compact));
    });
}

MediaFixture::~MediaFixture()
{
    client.reset();
    // The globals are cleared here because dir, a member, deletes the database's folder once this
    // body has ended.
    local::powerSyncDb.resetForTesting();
    local::powerSyncReady.resetForTesting();
}

local::ResultSet MediaFixture::rows(const QString& sql, const local::Params& params) const
{
    return run(local::powerSyncDb->getAll(sql, params));
}

void MediaFixture::signIn()
{
    run(client->auth().signInWithPassword(u"t@x.test"_s, u"secret"_s));
}

MediaRef photo(const QString& name, MediaKind kind)
{
    return MediaRef {
        .bucket = u"student-photos"_s, .objectPath = u"school-1/"_s + name, .schoolId = u"school-1"_s, .kind = kind};
}

QByteArray uploadPath(const MediaRef& ref)
{
    return (u"/storage/v1/object/"_s + ref.cacheKey()).toUtf8();
}

QByteArray downloadPath(const MediaRef& ref)
{
    return (u"/storage/v1/object/authenticated/"_s + ref.cacheKey()).toUtf8();
}

} // namespace quillora::media::testing
