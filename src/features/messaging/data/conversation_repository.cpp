/*
 * Reads and writes conversations, their members and their invitations in the local database. The
 * watch methods turn a live query into view objects, while the writes return no new state: what
 * they change shows up through those queries. Writes that belong together, such as a conversation
 * and its first members, run in one transaction, and single statements go straight to the
 * database. A caller is identified by a person id or a student id, with the other bound as null,
 * which an SQL equality never matches. Default groups take their members from school records,
 * other conversations from conversation_member rows.
 */
#include "core/utils/uuid.h"
#include "features/messaging/data/messaging_repository.h"
#include "features/messaging/data/messaging_sql.h"
#include "features/messaging/domain/conversation_rules.h"
#include "features/messaging/domain/message_time.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::messaging {

namespace {

using sql::idOf;
using sql::idOrNull;

// Two roles a and b give 'a', 'b', ready to stand inside IN (...). The text becomes part of the
// statement and is not bound, so it must hold fixed role names without quote marks.
QString quotedRoleList(const QStringList& roles)
{
    QStringList quoted;
    for (const QString& role : roles)
        quoted.append(u'\'' + role + u'\'');
    return quoted.join(u", "_s);
}

// Expects the column names of conversationListQuery. The facts are gathered first because both the
// title and the right to post are worked out from them. A default group may have no member row for
// the caller; its member columns are then null, which reads as not admin and not muted.
ConversationView conversationOf(const local::Row& row)
{
    ConversationFacts facts;
    facts.kind = parseConversationKind(row[u"kind"].toString());
    facts.storedTitle = row[u"title"].toString();
    facts.otherName = row[u"other_name"].toString();
    facts.className = row[u"class_name"].toString();
    facts.postPolicy = row[u"post_policy"].toString();
    facts.memberRole = row[u"member_role"].toString();
    facts.adminsTheSchool = row[u"is_admin_here"].toInt() == 1;
    facts.teachesTheClass = row[u"teaches_here"].toInt() == 1;
    ConversationView view;
    view.id = row[u"id"].toString();
    view.kind = facts.kind;
    view.title = conversationTitle(facts);
    view.unread = row[u"unread"].toInt();
    view.mayPost = mayPostIn(facts);
    view.lastMessageBody = idOf(row[u"last_body"]);
    view.lastMessageTime = messagingTime(row[u"last_at"]);
    view.isAdmin = facts.memberRole == u"admin";
    // Any stored value counts as muted, with no comparison against the clock; setMuted clears the
    // column to unmute.
    view.muted = !row[u"muted_until"].toString().isEmpty();
    return view;
}

// ?1 the conversation. Its member rows, unless it is a default group, whose members the school's records give.
QString membersQuery()
{
    // %1 stands for the table alias, p or s. A null account and an empty one both give 0.
    const QString account = u"CASE WHEN COALESCE(%1.auth_user_id, '') != '' THEN 1 ELSE 0 END"_s;
    const QString pupilName = u"TRIM(COALESCE(s.first_name, '') || ' ' || COALESCE(s.last_name, ''))"_s;
    // The conv row joins to a branch only if its kind fits, so one statement serves the various
    // kinds and the other branches yield nothing. The branches must keep the same column order,
    // and the first one names the columns for watchMembers. UNION also removes equal rows: someone
    // who is both staff and guardian in a school group appears once. A class group takes in its
    // pupils, its subject teachers and its class master, but no guardians.
    return u"WITH conv AS (SELECT kind, school_id, sub_class_id FROM conversation WHERE id = ?1) "
           "SELECT om.person_id AS person_id, om.student_id AS student_id, "_s
        + sql::nameOf(u"p"_s, u"s"_s)
        + u" AS name, CASE WHEN COALESCE(p.auth_user_id, s.auth_user_id, '') != '' "
          "THEN 1 ELSE 0 END AS has_account "
          "FROM conversation_member om JOIN conv "
          "ON conv.kind NOT IN ('school', 'staff', 'class') "
          "LEFT JOIN person p ON p.id = om.person_id "
          "LEFT JOIN student s ON s.id = om.student_id WHERE om.conversation_id = ?1 "
          "UNION SELECT p.id, NULL, p.full_name, "_s
        + account.arg(u"p"_s)
        + u" FROM person p JOIN conv ON conv.kind IN ('school', 'staff') WHERE EXISTS (SELECT 1 FROM "
          "role_assignment ra WHERE ra.person_id = p.id AND ra.school_id = conv.school_id AND ra.is_active = 1 "
          "AND ra.role IN ("_s
        + quotedRoleList(senderRoleOrder()) + u")) UNION SELECT NULL, s.id, "_s + pupilName + u", "_s
        + account.arg(u"s"_s)
        + u" FROM student s JOIN conv ON (conv.kind = 'school' AND s.school_id = conv.school_id) "
          "OR (conv.kind = 'class' AND s.current_sub_class_id = conv.sub_class_id) "
          "UNION SELECT p.id, NULL, p.full_name, "_s
        + account.arg(u"p"_s)
        + u" FROM person p JOIN conv ON conv.kind = 'school' WHERE EXISTS (SELECT 1 FROM guardian_link gl "
          "WHERE gl.guardian_person_id = p.id AND gl.school_id = conv.school_id) "
          "UNION SELECT p.id, NULL, p.full_name, "_s
        + account.arg(u"p"_s)
        + u" FROM person p JOIN conv ON conv.kind = 'class' WHERE EXISTS (SELECT 1 FROM subject_offering so "
          "WHERE so.sub_class_id = conv.sub_class_id AND so.teacher_person_id = p.id) OR EXISTS (SELECT 1 FROM "
          "sub_class sc WHERE sc.id = conv.sub_class_id AND sc.class_master_person_id = p.id) "
          "ORDER BY name"_s;
}

// The left join keeps an invitation whose inviter is not found, with an empty name. The
// conversation itself is required, since the title and kind come from it.
QString invitesQuery()
{
    return u"SELECT i.id, i.conversation_id, c.title, c.kind, COALESCE(p.full_name, '') AS inviter "
           "FROM conversation_invite i JOIN conversation c ON c.id = i.conversation_id "
           "LEFT JOIN person p ON p.id = i.invited_by "
           "WHERE i.status = 'pending' AND (i.person_id = ?1 OR i.student_id = ?2)"_s;
}

// The order of values is id, conversation, person, student, role; insertMemberRow is the one place
// that binds them.
const QString insertMember = u"INSERT INTO conversation_member (id, conversation_id, person_id, student_id, "
                             "member_role, version) VALUES (?, ?, ?, ?, ?, 0)"_s;

// Runs inside the caller's transaction, so a failure here undoes the caller's other rows too. The
// arguments are references and must live until the task is awaited, as they do in the callers
// here.
QCoro::Task<> insertMemberRow(local::WriteContext& tx, const QString& conversationId, const OptionalId& personId,
    const OptionalId& studentId, const QString& role)
{
    auto insert = tx.execute(insertMember,
        local::makeParams(utils::newUuid(), conversationId, idOrNull(personId), idOrNull(studentId), role));
    co_await insert;
}

// Two missing ids must not count as equal. Otherwise a caller without a student id would match
// each participant who is a person, and createGroup would leave them all out.
bool isCaller(const Participant& participant, const OptionalId& personId, const OptionalId& studentId)
{
    const auto same = [](const OptionalId& a, const OptionalId& b) { return a && b && !a->isEmpty() && *a == *b; };
    return same(participant.personId, personId) || same(participant.studentId, studentId);
}

} // namespace

namespace sql {

// ?1 the caller's person id, ?2 their pupil id. The caller's member row is taken once per conversation, so a
// second marker written by two devices at once lists the conversation once. The unread count reads, through the
// message index, only the messages of the day before the marker on: no zone is a day away from UTC, so the text
// comparison keeps every message datetime() would count.
QString conversationListQuery()
{
    // The condition goes into both unread counts, so a caller's own messages are not counted with
    // or without a read marker.
    const QString notMine = sql::notTheCaller(u"x"_s, u"sender_person_id"_s, u"sender_student_id"_s, u"?1"_s, u"?2"_s);
    // Without a marker the unread count takes in each undeleted message of others; with one, a
    // coarse text bound narrows the rows before datetime() decides exactly. A marker on the 10th
    // starts the search at the 9th. The COALESCE around the class master test turns a missing
    // class or master into 0, as the result would be null otherwise. The last line lists system
    // groups even without a member row, and other conversations only if the caller has one.
    return u"SELECT c.id, c.kind, c.title, c.post_policy, c.sub_class_id, m.member_role, m.last_read_at, "
           "m.muted_until, sc.name AS class_name, lm.body AS last_body, lm.sent_at AS last_at, "
           "CASE WHEN COALESCE(m.last_read_at, '') = '' THEN (SELECT COUNT(*) FROM message x "
           "WHERE x.conversation_id = c.id AND x.deleted_at IS NULL AND "_s
        + notMine
        + u") ELSE (SELECT COUNT(*) FROM message x WHERE x.conversation_id = c.id "
          "AND x.sent_at >= date(m.last_read_at, '-1 day') AND x.deleted_at IS NULL AND "_s
        + notMine
        + u" AND datetime(x.sent_at) > datetime(m.last_read_at)) END AS unread, "
          "EXISTS (SELECT 1 FROM role_assignment ra WHERE ra.person_id = ?1 AND ra.school_id = c.school_id "
          "AND ra.is_active = 1 AND ra.role IN ("_s
        + quotedRoleList(schoolAdministrationRoles())
        + u")) AS is_admin_here, "
          "(EXISTS (SELECT 1 FROM subject_offering so WHERE so.sub_class_id = c.sub_class_id "
          "AND so.teacher_person_id = ?1) OR COALESCE(sc.class_master_person_id = ?1, 0)) AS teaches_here, "
          "(SELECT "_s
        + sql::nameOf(u"p"_s, u"s"_s)
        + u" FROM conversation_member om LEFT JOIN person p ON p.id = om.person_id "
          "LEFT JOIN student s ON s.id = om.student_id WHERE om.conversation_id = c.id AND "_s
        + sql::notTheCaller(u"om"_s, u"person_id"_s, u"student_id"_s, u"?1"_s, u"?2"_s)
        + u" LIMIT 1) AS other_name "
          "FROM conversation c "
          "LEFT JOIN conversation_member m ON m.id = (SELECT om.id FROM conversation_member om "
          "WHERE om.conversation_id = c.id AND (om.person_id = ?1 OR om.student_id = ?2) LIMIT 1) "
          "LEFT JOIN sub_class sc ON sc.id = c.sub_class_id "
          "LEFT JOIN message lm ON lm.id = (SELECT x.id FROM message x WHERE x.conversation_id = c.id "
          "AND x.deleted_at IS NULL ORDER BY x.sent_at DESC LIMIT 1) "
          "WHERE c.is_system = 1 OR m.id IS NOT NULL"_s;
}

} // namespace sql

// Persons are looked up before pupils, so an account linked to both acts as the person. With no
// match the identity carries just the active school.
QCoro::Task<MessagingIdentity> MessagingRepository::identityOf(QString userId, OptionalId activeSchoolId) const
{
    auto person = local::powerSyncDb->getOptional(
        u"SELECT id FROM person WHERE auth_user_id = ? LIMIT 1"_s, local::makeParams(userId));
    if (const std::optional<local::Row> row = co_await person)
        co_return MessagingIdentity {idOf((*row)[u"id"]), activeSchoolId, std::nullopt};
    auto pupil = local::powerSyncDb->getOptional(
        u"SELECT id, school_id FROM student WHERE auth_user_id = ? LIMIT 1"_s, local::makeParams(userId));
    if (const std::optional<local::Row> row = co_await pupil) {
        const OptionalId school = idOf((*row)[u"school_id"]);
        // A pupil's own school wins over the active one, which serves only when the pupil's row
        // names none.
        co_return MessagingIdentity {std::nullopt, school ? school : activeSchoolId, idOf((*row)[u"id"])};
    }
    co_return MessagingIdentity {std::nullopt, activeSchoolId, std::nullopt};
}

state::Stream<QList<ConversationView>> MessagingRepository::watchConversations(
    OptionalId personId, OptionalId studentId) const
{
    // With both ids missing the query would still return the system groups, because they need no
    // member row. The test keeps them from a caller who is neither person nor pupil.
    if (!local::powerSyncReady || (!idOf(idOrNull(personId)) && !idOf(idOrNull(studentId))))
        return state::Stream<QList<ConversationView>>::of({});
    return state::liveStream(local::powerSyncDb->watch(sql::conversationListQuery(),
                                 local::makeParams(idOrNull(personId), idOrNull(studentId))))
        .map([](const local::ResultSet& rows) {
            QList<ConversationView> list;
            list.reserve(rows.size());
            for (const local::Row& row : rows)
                list.append(conversationOf(row));
            // The query has no order of its own, so each new result is sorted here. The stable
            // sort keeps conversations that compare equal in the order of the rows.
            std::stable_sort(list.begin(), list.end(), byRecency);
            return list;
        });
}

// Returns the direct conversation the two already share, or creates one. The lookup goes by the
// members alone; schoolId is used only for a new conversation.
QCoro::Task<QString> MessagingRepository::openDirect(OptionalId myPersonId, OptionalId myStudentId,
    OptionalId otherPersonId, OptionalId otherStudentId, QString schoolId) const
{
    // Each side matches by person or by student id. Both EXISTS tests must hold, so a direct
    // conversation of the caller with somebody else is not picked.
    auto lookUp = local::powerSyncDb->getOptional(
        u"SELECT c.id FROM conversation c WHERE c.kind = 'direct' "
        "AND EXISTS (SELECT 1 FROM conversation_member a WHERE a.conversation_id = c.id "
        "AND (a.person_id = ?1 OR a.student_id = ?2)) "
        "AND EXISTS (SELECT 1 FROM conversation_member b WHERE b.conversation_id = c.id "
        "AND (b.person_id = ?3 OR b.student_id = ?4)) LIMIT 1"_s,
        local::makeParams(
            idOrNull(myPersonId), idOrNull(myStudentId), idOrNull(otherPersonId), idOrNull(otherStudentId)));
    if (const std::optional<local::Row> existing = co_await lookUp)
        co_return (*existing)[u"id"].toString();
    // The id is made before the transaction because the conversation row, both member rows and the
    // return value share it.
    const QString id = utils::newUuid();
    // The lambda holds references to this coroutine's parameters and locals, which stay valid
    // because the write is awaited before the coroutine ends. One transaction means that no
    // conversation is stored without its two members.
    auto write = local::powerSyncDb->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        auto conversation = tx.execute(u"INSERT INTO conversation (id, school_id, kind, post_policy, is_system, "
                                       "created_by, version) VALUES (?, ?, 'direct', 'all', 0, ?, 0)"_s,
            local::makeParams(id, schoolId, idOrNull(myPersonId)));
        co_await conversation;
        auto mine = insertMemberRow(tx, id, myPersonId, myStudentId, u"admin"_s);
        co_await mine;
        // Both sides become admin, unlike in a group, where the creator alone does.
        auto theirs = insertMemberRow(tx, id, otherPersonId, otherStudentId, u"admin"_s);
        co_await theirs;
    });
    co_await write;
    co_return id;
}

// The creator is added from their own ids and need not be among the participants. For a pupil
// created_by is null, as it takes a person id; the admin row still names the pupil.
QCoro::Task<QString> MessagingRepository::createGroup(OptionalId myPersonId, OptionalId myStudentId,
    QList<Participant> participants, QString schoolId, QString title) const
{
    const QString id = utils::newUuid();
    auto write = local::powerSyncDb->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        auto conversation = tx.execute(u"INSERT INTO conversation (id, school_id, kind, title, post_policy, "
                                       "is_system, created_by, version) VALUES (?, ?, 'group', ?, 'all', 0, ?, 0)"_s,
            local::makeParams(id, schoolId, title.trimmed(), idOrNull(myPersonId)));
        co_await conversation;
        auto mine = insertMemberRow(tx, id, myPersonId, myStudentId, u"admin"_s);
        co_await mine;
        for (const Participant& participant : participants) {
            // The creator already has an admin row, so finding them in the list must not add a
            // second row with the role "member".
            if (isCaller(participant, myPersonId, myStudentId))
                continue;
            auto member = insertMemberRow(tx, id, participant.personId, participant.studentId, u"member"_s);
            co_await member;
        }
    });
    co_await write;
    co_return id;
}

QCoro::Task<> MessagingRepository::addMembers(QString conversationId, QList<Participant> participants) const
{
    // An empty list would only open a transaction with nothing in it.
    if (participants.isEmpty())
        co_return;
    // The new members are stored together or not at all. No existing row is looked up, so the list
    // should name people who are not members yet.
    auto write = local::powerSyncDb->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        for (const Participant& participant : participants) {
            auto member = insertMemberRow(tx, conversationId, participant.personId, participant.studentId, u"member"_s);
            co_await member;
        }
    });
    co_await write;
}

QCoro::Task<> MessagingRepository::removeMember(QString conversationId, OptionalId personId, OptionalId studentId) const
{
    // In SQL null = null is not true, so comparing the ids directly would match no row, as one of
    // the two is normally null. COALESCE turns both sides into '': for a person the student test
    // becomes '' = '' and holds. Both tests must hold, so one missing id does not widen the
    // deletion.
    auto remove = local::powerSyncDb->execute(
        u"DELETE FROM conversation_member WHERE conversation_id = ?1 AND COALESCE(person_id, '') = COALESCE(?2, '') "
        "AND COALESCE(student_id, '') = COALESCE(?3, '')"_s,
        local::makeParams(conversationId, idOrNull(personId), idOrNull(studentId)));
    co_await remove;
}

QCoro::Task<> MessagingRepository::renameGroup(QString conversationId, QString title) const
{
    // Trimmed as in createGroup, so a title is stored the same way whether given at the start or
    // later.
    auto rename = local::powerSyncDb->execute(
        u"UPDATE conversation SET title = ? WHERE id = ?"_s, local::makeParams(title.trimmed(), conversationId));
    co_await rename;
}

QCoro::Task<> MessagingRepository::setMuted(
    QString conversationId, bool muted, OptionalId personId, OptionalId studentId) const
{
    // Muting has no end chosen by the user: a far-off time stands for "until further notice", and
    // null lifts it.
    const QVariant until = muted ? QVariant(u"2099-01-01T00:00:00Z"_s) : QVariant();
    // Matches the caller's own row by either id, so the other members keep their setting.
    auto update = local::powerSyncDb->execute(u"UPDATE conversation_member SET muted_until = ? "
                                              "WHERE conversation_id = ? AND (person_id = ? OR student_id = ?)"_s,
        local::makeParams(until, conversationId, idOrNull(personId), idOrNull(studentId)));
    co_await update;
}

state::Stream<QList<Participant>> MessagingRepository::watchMembers(QString conversationId) const
{
    if (!local::powerSyncReady)
        return state::Stream<QList<Participant>>::of({});
    // The conversion relies on the column names set by the first SELECT of membersQuery. One of
    // the two ids is null in rows that come from school records, and idOf turns that into no
    // value.
    return sql::liveList<Participant>(membersQuery(), local::makeParams(conversationId), [](const local::Row& row) {
        return Participant {idOf(row[u"person_id"]), idOf(row[u"student_id"]), row[u"name"].toString().trimmed(),
            row[u"has_account"].toInt() == 1};
    });
}

state::Stream<QList<InviteView>> MessagingRepository::watchInvites(OptionalId personId, OptionalId studentId) const
{
    // Without an id no invitation could match, so no live query is started.
    if (!local::powerSyncReady || (!idOf(idOrNull(personId)) && !idOf(idOrNull(studentId))))
        return state::Stream<QList<InviteView>>::of({});
    // Only pending invitations are selected, so accepting or declining one takes it off this list
    // without further work.
    return sql::liveList<InviteView>(
        invitesQuery(), local::makeParams(idOrNull(personId), idOrNull(studentId)), [](const local::Row& row) {
            return InviteView {row[u"id"].toString(), row[u"conversation_id"].toString(), row[u"title"].toString(),
                parseConversationKind(row[u"kind"].toString()), row[u"inviter"].toString()};
        });
}

QCoro::Task<> MessagingRepository::acceptInvite(
    QString conversationId, QString inviteId, OptionalId personId, OptionalId studentId) const
{
    // The status and the membership change together; if the insert fails, the invitation stays
    // pending and can be accepted again.
    auto write = local::powerSyncDb->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        auto accept = tx.execute(
            u"UPDATE conversation_invite SET status = 'accepted' WHERE id = ?"_s, local::makeParams(inviteId));
        co_await accept;
        // An invited person joins as a plain member, as those added by addMembers do.
        auto member = insertMemberRow(tx, conversationId, personId, studentId, u"member"_s);
        co_await member;
    });
    co_await write;
}

QCoro::Task<> MessagingRepository::declineInvite(QString inviteId) const
{
    // The row is kept with its new status and not deleted; no member row is touched.
    auto decline = local::powerSyncDb->execute(
        u"UPDATE conversation_invite SET status = 'declined' WHERE id = ?"_s, local::makeParams(inviteId));
    co_await decline;
}

} // namespace quillora::messaging
