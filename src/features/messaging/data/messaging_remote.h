#pragma once

#include "features/messaging/data/messaging_repository.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quillora::session {
class BackendClient;
}

namespace quillora::messaging {

// The server's word on a may_open_thread answer: yes or no only for a boolean, none for anything else.
std::optional<bool> mayOpenVerdict(const QJsonValue& answer);
// A withdraw_message answer: withdrawn only for the boolean true.
bool withdrawnVerdict(const QJsonValue& answer);

// What messaging asks the server itself, over the backend client: whether a conversation may be opened, the
// files of conversations, withdrawing another's message and recording that the user was seen.
class MessagingRemote {
public:
    explicit MessagingRemote(std::shared_ptr<session::BackendClient> client);

    // None when the server cannot be asked (offline, refused, an answer that is not a boolean); never throws.
    QCoro::Task<std::optional<bool>> mayOpenThread(
        OptionalId recipientPersonId, OptionalId recipientStudentId, OptionalId schoolId) const;
    // Stores the file at "<conversation>/<new id>.<extension>", never over another; the path.
    QCoro::Task<QString> uploadAttachment(QByteArray bytes, QString conversationId, QString fileName) const;
    QCoro::Task<bool> withdrawMessage(QString messageId) const;
    QCoro::Task<QUrl> attachmentUrl(QString path) const;
    // Every failure is ignored.
    QCoro::Task<> touchLastSeen() const;

private:
    std::shared_ptr<session::BackendClient> m_client;
};

} // namespace quillora::messaging
