/*
 * Builds the access terms for the four messaging tables. The terms that let a conversation reach
 * its members are made once, and the tables that hang on a conversation wrap those same terms
 * behind their conversation_id, so a change to membership carries over to members, messages and
 * invitations. Each table then adds its own terms for the caller's own rows and for writes.
 */
#include "policy/messaging_rules.h"

namespace quillora::backend {

namespace {

using Kind = AccessTerm::Kind;
AccessTerm messagingTerm(Kind kind, const std::string& column, unsigned access = readAccess)
{
    return AccessTerm::of(kind, column, access);
}

// Takes the term by value and returns the copy, so the caller's term stays as it was. Conditions
// add up when it is applied more than once.
AccessTerm messagingWhen(AccessTerm term, const std::string& column, const std::string& value)
{
    term.when.emplace_back(column, value);
    return term;
}

// The inner term is copied into a shared pointer of its own, so passing a temporary is fine.
AccessTerm linked(Kind kind, const std::string& column, const std::string& table, const std::string& target,
    const AccessTerm& inner, unsigned access = readAccess)
{
    AccessTerm term = messagingTerm(kind, column, access);
    term.table = table;
    term.targetColumn = target;
    term.inner = std::make_shared<AccessTerm>(inner);
    return term;
}

// How a conversation row reaches its members: member rows for the conversations people make, the school's
// records for the default groups (a read marker in a default group gives nothing once its writer left the group).
std::vector<AccessTerm> conversationMemberTerms()
{
    std::vector<AccessTerm> terms;
    // Three kinds times a person and a pupil term give six terms. The kind condition sits on the
    // outer term, which is about the conversation, and the inner one is about the member row.
    for (const char* kind : {"direct", "group", "organization"}) {
        terms.push_back(messagingWhen(linked(Kind::referencedBy, {}, "conversation_member", "conversation_id",
                                          messagingTerm(Kind::ownPerson, "person_id")),
            "kind", kind));
        terms.push_back(messagingWhen(linked(Kind::referencedBy, {}, "conversation_member", "conversation_id",
                                          messagingTerm(Kind::ownPupil, "student_id")),
            "kind", kind));
    }
    // The default groups test columns of the conversation row itself and never look at member
    // rows.
    terms.push_back(messagingWhen(messagingTerm(Kind::memberSchool, "school_id"), "kind", "school"));
    terms.push_back(messagingWhen(messagingTerm(Kind::staffSchool, "school_id"), "kind", "staff"));
    terms.push_back(messagingWhen(messagingTerm(Kind::classMember, "sub_class_id"), "kind", "class"));
    return terms;
}

// Rows that follow their conversation: whoever the conversation reaches.
std::vector<AccessTerm> followingTheConversation()
{
    std::vector<AccessTerm> terms;
    // Each of the nine conversation terms is wrapped whole, its kind condition included, so that
    // condition is still about the conversation and not about the row that points to it.
    for (const AccessTerm& reach : conversationMemberTerms())
        terms.push_back(linked(Kind::via, "conversation_id", "conversation", {}, reach));
    return terms;
}

// Writes are offered to the members of the conversation's school; refusedRows and refusedChange say which.
AccessTerm schoolWriter(unsigned access)
{
    return linked(
        Kind::via, "conversation_id", "conversation", {}, messagingTerm(Kind::memberSchool, "school_id"), access);
}

} // namespace

std::optional<std::vector<AccessTerm>> messagingRules(const std::string& table)
{
    if (table == "conversation") {
        std::vector<AccessTerm> terms = conversationMemberTerms();
        for (const Kind kind : {Kind::ownPerson, Kind::ownPupil}) {
            // The status condition is on the inner term, the invitation, so an invitee sees the
            // conversation only while the invitation is pending; once answered, this term no
            // longer matches.
            const AccessTerm invitee = messagingWhen(
                messagingTerm(kind, kind == Kind::ownPerson ? "person_id" : "student_id"), "status", "pending");
            terms.push_back(linked(Kind::referencedBy, {}, "conversation_invite", "conversation_id", invitee));
        }
        // Delete access is left out for conversations, as it is for messages and invitations
        // below.
        terms.push_back(messagingTerm(Kind::memberSchool, "school_id", insertAccess | updateAccess));
        return terms;
    }
    if (table == "conversation_member") {
        std::vector<AccessTerm> terms = followingTheConversation();
        // Own rows are reachable without going through the conversation terms, so they do not
        // depend on its kind.
        terms.push_back(messagingTerm(Kind::ownPerson, "person_id"));
        terms.push_back(messagingTerm(Kind::ownPupil, "student_id"));
        terms.push_back(schoolWriter(writeAccess));
        return terms;
    }
    if (table == "message") {
        std::vector<AccessTerm> terms = followingTheConversation();
        terms.push_back(schoolWriter(insertAccess | updateAccess));
        return terms;
    }
    if (table == "conversation_invite") {
        std::vector<AccessTerm> terms = followingTheConversation();
        // The invitee gets update access to their own row, while the school writer term below
        // gives insert access only.
        terms.push_back(messagingTerm(Kind::ownPerson, "person_id", readAccess | updateAccess));
        terms.push_back(messagingTerm(Kind::ownPupil, "student_id", readAccess | updateAccess));
        terms.push_back(schoolWriter(insertAccess));
        return terms;
    }
    // An empty optional means the table is not a messaging table, which differs from an empty list
    // of terms.
    return std::nullopt;
}

} // namespace quillora::backend
