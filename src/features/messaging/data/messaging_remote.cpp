/*
 * Sends messaging's requests to the backend: remote procedures for permission, withdrawal and
 * presence, and a storage bucket for attachments. Procedure answers pass through the verdict
 * functions, which accept nothing but JSON booleans. Failures are handled in two ways:
 * mayOpenThread and touchLastSeen absorb them, while uploads, withdrawals and signed addresses let
 * them rise to the caller.
 */
#include "features/messaging/data/messaging_remote.h"

#include "core/session/backend_client.h"
#include "core/session/storage_bucket.h"
#include "core/session/table_query.h"
#include "core/utils/uuid.h"
#include "features/messaging/data/messaging_sql.h"
#include "features/messaging/domain/attachment_path.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace quillora::messaging {

namespace {

const QString kAttachmentBucket = u"message-attachments"_s;

// Passing through the sql helpers makes an empty id the same as an absent one here too, so both go
// out as JSON null.
QJsonValue remoteIdOrNull(const OptionalId& id)
{
    const OptionalId present = sql::idOf(sql::idOrNull(id));
    return present ? QJsonValue(*present) : QJsonValue(QJsonValue::Null);
}

} // namespace

std::optional<bool> mayOpenVerdict(const QJsonValue& answer)
{
    return answer.isBool() ? std::optional<bool>(answer.toBool()) : std::nullopt;
}

bool withdrawnVerdict(const QJsonValue& answer)
{
    return answer.isBool() && answer.toBool();
}

MessagingRemote::MessagingRemote(std::shared_ptr<session::BackendClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<std::optional<bool>> MessagingRemote::mayOpenThread(
    OptionalId recipientPersonId, OptionalId recipientStudentId, OptionalId schoolId) const
{
    try {
        const session::TableQuery call = m_client->rpc(u"may_open_thread"_s,
            {{u"p_school"_s, remoteIdOrNull(schoolId)}, {u"p_recipient_person"_s, remoteIdOrNull(recipientPersonId)},
                {u"p_recipient_student"_s, remoteIdOrNull(recipientStudentId)}});
        auto asking = call.execute();
        const session::RestResult result = co_await asking;
        co_return mayOpenVerdict(result.data);
    } catch (...) {
        // None keeps "could not ask" apart from a refusal, which is false; callers must handle the
        // three outcomes separately.
        co_return std::nullopt;
    }
}

QCoro::Task<QString> MessagingRemote::uploadAttachment(QByteArray bytes, QString conversationId, QString fileName) const
{
    const QString path = attachmentObjectPath(conversationId, utils::newUuid(), fileName);
    session::FileOptions options;
    options.cacheControl = u"3600"_s;
    // With upsert off, a path already in use is refused instead of overwritten. The path is
    // returned once the upload has finished, ready to go into MessageAttachment for send.
    options.upsert = false;
    auto uploading = m_client->storage(kAttachmentBucket).upload(path, std::move(bytes), options);
    co_await uploading;
    co_return path;
}

// Unlike the repository's deleteMessage, this writes nothing locally. False means the server
// answered with something other than true; a failed call throws.
QCoro::Task<bool> MessagingRemote::withdrawMessage(QString messageId) const
{
    const session::TableQuery call = m_client->rpc(u"withdraw_message"_s, {{u"p_message"_s, messageId}});
    auto withdrawing = call.execute();
    const session::RestResult result = co_await withdrawing;
    co_return withdrawnVerdict(result.data);
}

QCoro::Task<QUrl> MessagingRemote::attachmentUrl(QString path) const
{
    auto signing = m_client->storage(kAttachmentBucket).createSignedUrl(path, 3600);
    co_return co_await signing;
}

QCoro::Task<> MessagingRemote::touchLastSeen() const
{
    try {
        const session::TableQuery call = m_client->rpc(u"touch_last_seen"_s);
        auto touching = call.execute();
        co_await touching;
    } catch (...) {
        // Presence is a courtesy: nothing is shown when it cannot be recorded.
    }
}

} // namespace quillora::messaging
