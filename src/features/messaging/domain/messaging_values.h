#pragma once

#include "features/messaging/domain/conversation_kind.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quillora::messaging {

// Who the signed-in user is in messaging: a staff member, parent or organisation user has a person id, a pupil a
// student id; both are empty for a user without a local record.
struct MessagingIdentity {
    std::optional<QString> personId;
    std::optional<QString> schoolId;
    std::optional<QString> studentId;

    bool known() const { return personId || studentId; }
    bool operator==(const MessagingIdentity&) const = default;
};

// One line of the conversation list.
struct ConversationView {
    QString id;
    ConversationKind kind = ConversationKind::direct;
    QString title;
    int unread = 0;
    bool mayPost = true;
    std::optional<QString> lastMessageBody;
    std::optional<QDateTime> lastMessageTime;
    bool isAdmin = false;
    bool muted = false;

    // Groups and organisation conversations have members one adds, removes and renames.
    bool isManageable() const { return kind == ConversationKind::group || kind == ConversationKind::organization; }
    bool operator==(const ConversationView&) const = default;
};

// The list order: conversations with a message first, newest first; the others by title.
bool byRecency(const ConversationView& a, const ConversationView& b);

// One person or pupil in messaging: exactly one of the two ids is set.
struct Participant {
    std::optional<QString> personId;
    std::optional<QString> studentId;
    QString fullName;
    bool hasAccount = false;

    bool operator==(const Participant&) const = default;
};

// How many of them can receive messages (have an account).
int reachableCount(const QList<Participant>& participants);

// One pending invitation of the caller.
struct InviteView {
    QString inviteId;
    QString conversationId;
    QString title;
    ConversationKind kind = ConversationKind::direct;
    QString inviterName;

    bool operator==(const InviteView&) const = default;
};

// One message of a thread.
struct MessageView {
    QString id;
    QString body;
    QDateTime sentAt;
    bool isMine = false;
    QString senderName;
    std::optional<QString> senderRole; // "student", a role code, or none
    std::optional<QString> attachmentPath;
    std::optional<QString> attachmentName;
    bool deleted = false;
    bool pending = false;
    int readBy = 0;
    int recipients = 0;

    bool operator==(const MessageView&) const = default;
};

} // namespace quillora::messaging
