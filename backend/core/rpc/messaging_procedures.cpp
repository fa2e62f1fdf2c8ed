/*
 * Answers messaging's remote calls: whether a conversation may be opened, withdrawing a message,
 * and marking the caller as seen. The first two read their arguments through messagingArgument and
 * answer false when the caller may not, whereas touchLastSeen throws for a caller who is not
 * signed in. Rights come from the caller's AccessContext and from membership rows read on the
 * call's own connection.
 */
#include "db/database.h"
#include "policy/messaging_reach.h"
#include "policy/policy.h"
#include "rest/pg_error.h"
#include "rpc/rpc_registry.h"

namespace quillora::backend {

namespace {

// A missing argument, one that is not a string and an empty string all come back as nullopt, so
// callers have one case to test.
std::optional<std::string> messagingArgument(const RpcCall& call, const char* name)
{
    const QJsonValue value = call.arguments.value(QLatin1String(name));
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString().toStdString();
}

// Whether the caller may open a conversation with the person or pupil at the school.
RpcResult mayOpenThread(RpcCall& call)
{
    // Membership of the school is settled first; either recipient may be absent and is then passed
    // on as nullopt.
    const auto school = messagingArgument(call, "p_school");
    if (!school || !call.access.memberSchools.count(*school))
        return QJsonValue(false);
    return QJsonValue(mayOpenConversation(call.connection, call.access, *school,
        messagingArgument(call, "p_recipient_person"), messagingArgument(call, "p_recipient_student")));
}

// An admin of a group or organisation conversation withdraws a message of it for everybody: true when it is
// withdrawn (or was already), false when the caller may not.
RpcResult withdrawMessage(RpcCall& call)
{
    const auto message = messagingArgument(call, "p_message");
    if (!message)
        return QJsonValue(false);
    Statement found = call.connection.prepare(
        "SELECT c.id, c.kind FROM message m JOIN conversation c ON c.id = m.conversation_id WHERE m.id = ?1");
    found.bind(1, *message);
    if (!found.step())
        return QJsonValue(false);
    const std::string conversation = found.text(0);
    const std::string kind = found.text(1);
    // Conversations of other kinds end here, even for a member whose role is admin.
    if (kind != "group" && kind != "organization")
        return QJsonValue(false);
    // A member row names either a person or a student, so both sets of the caller's ids are tried.
    // Once admin is true, the || skips the remaining queries.
    bool admin = false;
    for (const auto& person : call.access.personIds)
        admin = admin
            || call.connection.scalar("SELECT 1 FROM conversation_member WHERE conversation_id = ?1 AND person_id = ?2 "
                                      "AND member_role = 'admin'",
                {conversation, person});
    for (const auto& pupil : call.access.ownStudentIds)
        admin = admin
            || call.connection.scalar("SELECT 1 FROM conversation_member WHERE conversation_id = ?1 AND student_id = "
                                      "?2 AND member_role = 'admin'",
                {conversation, pupil});
    if (!admin)
        return QJsonValue(false);
    // The deleted_at condition keeps the time of the first withdrawal: a repeated call changes no
    // row and still answers true.
    call.connection
        .prepare("UPDATE message SET deleted_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = ?1 "
                 "AND deleted_at IS NULL")
        .bind(1, *message)
        .run();
    return QJsonValue(true);
}

// Records that the caller has just been seen, on their person and pupil rows.
RpcResult touchLastSeen(RpcCall& call)
{
    if (!call.caller.signedIn())
        throw PgError("42501", "permission denied for function touch_last_seen");
    // The table names are fixed literals, so joining them into the SQL brings in no request text;
    // the uid is bound. A table without a row for this uid is simply left unchanged.
    for (const char* table : {"person", "student"}) {
        call.connection
            .prepare(std::string("UPDATE ") + table
                + " SET last_seen_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE auth_user_id = ?1")
            .bind(1, call.caller.uid)
            .run();
    }
    return std::nullopt;
}

} // namespace

void registerMessagingProcedures(RpcRegistry& registry)
{
    // Only p_school is required, and the false flag marks this procedure as one that does not
    // write, unlike the two below.
    registry.add({"may_open_thread", {"p_school", "p_recipient_person", "p_recipient_student"}, {"p_school"}, false,
        &mayOpenThread});
    registry.add({"withdraw_message", {"p_message"}, {"p_message"}, true, &withdrawMessage});
    registry.add({"touch_last_seen", {}, {}, true, &touchLastSeen});
}

} // namespace quillora::backend
