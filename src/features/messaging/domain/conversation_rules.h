#pragma once

#include "features/messaging/domain/conversation_kind.h"
#include "features/messaging/domain/messaging_values.h"

#include <QString>
#include <QStringList>

namespace quillora::messaging {

// What a conversation's row and the caller's standing in it say, as read from the local database.
struct ConversationFacts {
    ConversationKind kind = ConversationKind::direct;
    QString storedTitle;
    QString otherName; // the first other member's name (direct conversations)
    QString className; // the class of a class group
    QString postPolicy; // "all" or "admins"
    QString memberRole; // the caller's member role, empty without a member row
    bool adminsTheSchool = false; // the caller administers the conversation's school
    bool teachesTheClass = false; // the caller teaches the class group's class or is its class master
};

// The title shown: the other side's name of a direct conversation, the class of a class group, else the stored
// title; the empty text when none of them has words.
QString conversationTitle(const ConversationFacts& facts);

// Whether the caller may post: the school group only for school administration, the staff group always, a class
// group only for its teachers; other conversations unless only admins post and the caller is not one.
bool mayPostIn(const ConversationFacts& facts);

} // namespace quillora::messaging

namespace quillora::messaging {

// The roles by which a message's sender is shown, the first one held winning: the leadership first, the teacher
// last; any other role after them.
const QStringList& senderRoleOrder();

// The roles that administer a school in messaging: they alone post in the whole school's group.
const QStringList& schoolAdministrationRoles();

} // namespace quillora::messaging
