/*
 * Decides how a conversation is titled, ordered and opened for posting, working only on values
 * handed in. Title and posting rules start from the kind held in the facts and fall back to the
 * stored title or the post policy. The role lists are built on first use and then shared by
 * reference.
 */
#include "features/messaging/domain/conversation_rules.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::messaging {

QString conversationTitle(const ConversationFacts& facts)
{
    // A name of blanks only counts as missing, so a direct conversation then falls through to its
    // stored title.
    if (facts.kind == ConversationKind::direct && !facts.otherName.trimmed().isEmpty())
        return facts.otherName.trimmed();
    if (facts.kind == ConversationKind::classGroup && !facts.className.trimmed().isEmpty())
        return facts.className.trimmed();
    if (!facts.storedTitle.trimmed().isEmpty())
        return facts.storedTitle;
    return {};
}

bool mayPostIn(const ConversationFacts& facts)
{
    switch (facts.kind) {
    case ConversationKind::school:
        return facts.adminsTheSchool;
    case ConversationKind::staff:
        return true;
    case ConversationKind::classGroup:
        return facts.teachesTheClass;
    case ConversationKind::direct:
    case ConversationKind::group:
    case ConversationKind::organization:
        break;
    }
    // Just the exact policy "admins" restricts posting; an empty policy leaves it open. Under
    // "admins", an empty member role is refused.
    return facts.postPolicy != u"admins" || facts.memberRole == u"admin";
}

bool byRecency(const ConversationView& a, const ConversationView& b)
{
    // Equal times give false both ways round, which the strict ordering needed by std::sort
    // demands.
    if (a.lastMessageTime && b.lastMessageTime)
        return *a.lastMessageTime > *b.lastMessageTime;
    if (a.lastMessageTime || b.lastMessageTime)
        return a.lastMessageTime.has_value();
    return a.title < b.title;
}

int reachableCount(const QList<Participant>& participants)
{
    return int(std::count_if(participants.begin(), participants.end(),
        [](const Participant& participant) { return participant.hasAccount; }));
}

} // namespace quillora::messaging

namespace quillora::messaging {

const QStringList& senderRoleOrder()
{
    // The sequence matters here: someone holding both "teacher" and "hod" is shown as "hod".
    static const QStringList roles
        = {u"principal"_s, u"proprietor"_s, u"vice_principal"_s, u"discipline_master"_s, u"guidance_counselor"_s,
            u"hod"_s, u"class_master"_s, u"secretary"_s, u"accountant"_s, u"school_it"_s, u"teacher"_s};
    return roles;
}

const QStringList& schoolAdministrationRoles()
{
    static const QStringList roles
        = {u"principal"_s, u"proprietor"_s, u"vice_principal"_s, u"secretary"_s, u"accountant"_s, u"school_it"_s};
    return roles;
}

} // namespace quillora::messaging
