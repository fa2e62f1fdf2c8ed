#pragma once

#include "features/profile/domain/profile.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace quillora::session {
class BackendClient;
}

namespace quillora::profile {

// Reads and writes the signed-in user's own `person` row in the local database (the sync upload carries the
// change to the backend later) and keeps their picture in the bucket "avatars", which needs a connection.
class ProfileRepository {
public:
    explicit ProfileRepository(std::shared_ptr<session::BackendClient> client);

    // The first `person` row of that auth user, or none.
    QCoro::Task<std::optional<Profile>> load(QString authUserId) const;
    // Writes the name (trimmed) and the phone, sex, date of birth and bio (blank ones as NULL) of the row.
    QCoro::Task<> save(Profile profile) const;
    // Stores the bytes at "<auth user id>/avatar.<extension>" with upsert, then points the row of `personId`
    // at it; the object path. The row is left as it was when the upload fails.
    QCoro::Task<QString> uploadAvatar(QString authUserId, QByteArray bytes, QString extension, QString personId) const;
    // A signed address of the picture, valid an hour; none for no path and for any failure.
    QCoro::Task<std::optional<QString>> avatarUrl(std::optional<QString> path) const;

    // The object path of a user's picture of that extension.
    static QString avatarPathFor(const QString& authUserId, const QString& extension);

private:
    std::shared_ptr<session::BackendClient> m_client;
};

} // namespace quillora::profile
