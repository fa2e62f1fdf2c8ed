/*
 * Reads and writes a person's row in the local database and keeps the profile picture in the
 * backend's storage. The row holds only the picture's path, which avatarUrl() turns into a signed
 * link on request. The client may be null: load() and save() do not use it, uploadAvatar() throws
 * and avatarUrl() gives none.
 */
#include "features/profile/data/profile_repository.h"

#include "core/session/backend_client.h"
#include "data/local/power_sync_db.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::profile {

namespace {

const QString avatarBucket = u"avatars"_s;
constexpr int avatarUrlLifetime = 3600;

QVariant nullable(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

} // namespace

ProfileRepository::ProfileRepository(std::shared_ptr<session::BackendClient> client)
    : m_client(std::move(client))
{
}

QString ProfileRepository::avatarPathFor(const QString& authUserId, const QString& extension)
{
    // For "u1" and "png" this gives "u1/avatar.png", so each user has one path per extension.
    return authUserId + u"/avatar."_s + extension;
}

QCoro::Task<std::optional<Profile>> ProfileRepository::load(QString authUserId) const
{
    const QString sql = u"SELECT id, full_name, email, phone, sex, date_of_birth, bio, avatar_path FROM person "
                        u"WHERE auth_user_id = ? LIMIT 1"_s;
    const local::Params params = local::makeParams(authUserId);
    const std::optional<local::Row> row = co_await local::powerSyncDb->getOptional(sql, params);
    if (!row)
        co_return std::nullopt;
    co_return Profile::fromRow(*row);
}

QCoro::Task<> ProfileRepository::save(Profile profile) const
{
    const QString sql
        = u"UPDATE person SET full_name = ?, phone = ?, sex = ?, date_of_birth = ?, bio = ? WHERE id = ?"_s;
    // The values must stand in the order of the question marks, the id last. The name is trimmed
    // but stays a text even when empty, while the other fields may become null. The email and
    // picture path are not written here.
    const local::Params params {profile.fullName.trimmed(), nullable(orNull(profile.phone)),
        nullable(orNull(profile.sex)), nullable(orNull(profile.dateOfBirth)), nullable(orNull(profile.bio)),
        profile.id};
    co_await local::powerSyncDb->execute(sql, params);
}

QCoro::Task<QString> ProfileRepository::uploadAvatar(
    QString authUserId, QByteArray bytes, QString extension, QString personId) const
{
    if (!m_client)
        throw std::logic_error("Uploading a picture needs a backend client");
    const QString path = avatarPathFor(authUserId, extension);
    session::FileOptions options;
    options.cacheControl = u"3600"_s;
    // A second picture with the same extension has the same path, so it must be allowed to replace
    // the first.
    options.upsert = true;
    const session::StorageBucket bucket = m_client->storage(avatarBucket);
    // The file goes up before the row is changed: if the upload throws, the row keeps its old
    // path.
    co_await bucket.upload(path, bytes, options);
    const QString sql = u"UPDATE person SET avatar_path = ? WHERE id = ?"_s;
    const local::Params params = local::makeParams(path, personId);
    co_await local::powerSyncDb->execute(sql, params);
    co_return path;
}

QCoro::Task<std::optional<QString>> ProfileRepository::avatarUrl(std::optional<QString> path) const
{
    if (!path || path->isEmpty() || !m_client)
        co_return std::nullopt;
    try {
        const session::StorageBucket bucket = m_client->storage(avatarBucket);
        const QUrl url = co_await bucket.createSignedUrl(*path, avatarUrlLifetime);
        co_return url.toString();
    } catch (...) {
        // A picture is optional to show, so a failure to sign its link counts as having none and
        // does not reach the caller.
        co_return std::nullopt;
    }
}

} // namespace quillora::profile
