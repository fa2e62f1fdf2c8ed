#pragma once

#include <QString>

namespace quillora::messaging {

// What a conversation is: one person with another, a group its members made, or one of the groups every school
// has (the whole school, its staff, one class), or an organisation's.
enum class ConversationKind { direct, group, school, staff, classGroup, organization };

// The stored code's kind; every code it does not know, the empty one included, is a direct conversation.
ConversationKind parseConversationKind(const QString& code);
QString conversationKindCode(ConversationKind kind);

// The groups whose members the school's records decide (its pupils, staff and families), not member rows.
bool isDefaultGroup(ConversationKind kind);

} // namespace quillora::messaging
