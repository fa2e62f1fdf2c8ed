/*
 * Maps the stored text codes of conversations to the enum and back, and singles out the kinds
 * whose membership is not kept in member rows.
 */
#include "features/messaging/domain/conversation_kind.h"

using namespace Qt::StringLiterals;

namespace quillora::messaging {

ConversationKind parseConversationKind(const QString& code)
{
    if (code == u"group")
        return ConversationKind::group;
    if (code == u"school")
        return ConversationKind::school;
    if (code == u"staff")
        return ConversationKind::staff;
    if (code == u"class")
        return ConversationKind::classGroup;
    if (code == u"organization")
        return ConversationKind::organization;
    // The fallback loses the original text: an unknown code such as "club" is read as direct and
    // would be written back as "direct".
    return ConversationKind::direct;
}

QString conversationKindCode(ConversationKind kind)
{
    switch (kind) {
    case ConversationKind::group:
        return u"group"_s;
    case ConversationKind::school:
        return u"school"_s;
    case ConversationKind::staff:
        return u"staff"_s;
    // The enumerator's name differs from its code because class is a reserved word in C++.
    case ConversationKind::classGroup:
        return u"class"_s;
    case ConversationKind::organization:
        return u"organization"_s;
    case ConversationKind::direct:
        break;
    }
    return u"direct"_s;
}

bool isDefaultGroup(ConversationKind kind)
{
    return kind == ConversationKind::school || kind == ConversationKind::staff || kind == ConversationKind::classGroup;
}

} // namespace quillora::messaging
