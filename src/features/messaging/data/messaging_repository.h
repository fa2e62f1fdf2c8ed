#pragma once

#include "core/state/stream.h"
#include "features/messaging/domain/messaging_values.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::messaging {

using OptionalId = std::optional<QString>;

// What a message carries besides its words: a file already uploaded to the attachment bucket.
struct MessageAttachment {
    OptionalId path;
    OptionalId name;
    std::optional<qint64> size;
};

// Conversations, their members, messages, read markers and invitations in the local synced database
// (powerSyncDb, which the providers check is open). Being on the device is the entitlement: the sync service
// delivers only what the caller may see, and these queries do not check membership again. Holds no state;
// database errors rise to the caller.
class MessagingRepository {
public:
    // Who the user of the account is in messaging: their person record with the active school, else their pupil
    // record with its school (the active school when it has none), else nobody in the active school.
    QCoro::Task<MessagingIdentity> identityOf(QString userId, OptionalId activeSchoolId) const;

    // The caller's conversations: every default group on the device and every conversation with a member row of
    // theirs, in the list order, live.
    [[nodiscard]] state::Stream<QList<ConversationView>> watchConversations(
        OptionalId personId, OptionalId studentId) const;
    // The conversation of kind "direct" the two sides share (in any school), else a new one with both as admins.
    QCoro::Task<QString> openDirect(OptionalId myPersonId, OptionalId myStudentId, OptionalId otherPersonId,
        OptionalId otherStudentId, QString schoolId) const;
    // A new group with the caller as its admin and the others as members (the caller once, whatever the list).
    QCoro::Task<QString> createGroup(OptionalId myPersonId, OptionalId myStudentId, QList<Participant> participants,
        QString schoolId, QString title) const;
    QCoro::Task<> addMembers(QString conversationId, QList<Participant> participants) const;
    QCoro::Task<> removeMember(QString conversationId, OptionalId personId, OptionalId studentId) const;
    QCoro::Task<> renameGroup(QString conversationId, QString title) const;
    QCoro::Task<> setMuted(QString conversationId, bool muted, OptionalId personId, OptionalId studentId) const;
    // Who belongs to the conversation, by name: its member rows, or for a default group whom the school's records
    // put in it.
    [[nodiscard]] state::Stream<QList<Participant>> watchMembers(QString conversationId) const;
    [[nodiscard]] state::Stream<QList<InviteView>> watchInvites(OptionalId personId, OptionalId studentId) const;
    QCoro::Task<> acceptInvite(
        QString conversationId, QString inviteId, OptionalId personId, OptionalId studentId) const;
    QCoro::Task<> declineInvite(QString inviteId) const;

    // The conversation's messages, oldest first, deleted ones included, live.
    [[nodiscard]] state::Stream<QList<MessageView>> watchMessages(
        QString conversationId, OptionalId personId, OptionalId studentId) const;
    // Writes a message sent now; throws std::invalid_argument when it has neither words nor a file.
    QCoro::Task<QString> send(std::optional<QString> body, QString conversationId, QString schoolId,
        OptionalId senderPersonId, OptionalId senderStudentId, MessageAttachment attachment = {}) const;
    QCoro::Task<> editMessage(QString messageId, QString body) const;
    QCoro::Task<> deleteMessage(QString messageId) const;
    // Moves the caller's read marker to now, creating it in a default group opened for the first time; writes
    // nothing when no message came after the marker.
    QCoro::Task<> markRead(QString conversationId, OptionalId personId, OptionalId studentId) const;
    // The other side's last-seen time, live.
    [[nodiscard]] state::Stream<std::optional<QDateTime>> watchLastSeen(
        QString conversationId, OptionalId personId, OptionalId studentId) const;
};

} // namespace quillora::messaging
