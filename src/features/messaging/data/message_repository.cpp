/*
 * Writes messages to the local database and reads them back live. watchMessages runs one SQL
 * statement and messageOf turns each row into a MessageView for the caller, so what send,
 * editMessage and deleteMessage write shows up through that stream. markRead moves a member's
 * last_read_at, which the same statement compares with sent_at to count readers. The two watches
 * and markRead check powerSyncReady first; the other writes use powerSyncDb directly and need it
 * open.
 */
#include "core/utils/uuid.h"
#include "features/messaging/data/messaging_repository.h"
#include "features/messaging/data/messaging_sql.h"
#include "features/messaging/domain/conversation_rules.h"
#include "features/messaging/domain/message_time.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::messaging {

namespace {

using sql::idOf;
using sql::idOrNull;

// SQL text spliced into statements, not a bound value: SQLite evaluates it as each statement runs,
// in UTC and whole seconds. The fixed width lets these times sort correctly as text.
const QString messagingNow = u"strftime('%Y-%m-%dT%H:%M:%SZ', 'now')"_s;

// The sender's first role in the sender role order at the message's school.
QString senderRoleRank()
{
    QString cases = u"CASE ra.role"_s;
    const QStringList& roles = senderRoleOrder();
    for (qsizetype i = 0; i < roles.size(); ++i)
        cases += u" WHEN '%1' THEN %2"_s.arg(roles.at(i)).arg(i + 1);
    // With two roles in the order, they rank 1 and 2 and any other role 3, so an unlisted role
    // wins only when the sender holds no listed one.
    return cases + u" ELSE %1 END"_s.arg(roles.size() + 1);
}

// ?1 the conversation, ?2 and ?3 the caller's person and pupil ids.
QString messagesQuery()
{
    // Used twice, hence the numbered parameters. With four member rows, one of them the caller's,
    // and two other markers at or after sent_at, read_by is 2 and recipients 3. pending holds
    // while ps_crud, PowerSync's upload queue, has a change for the message.
    const QString others = sql::notTheCaller(u"om"_s, u"person_id"_s, u"student_id"_s, u"?2"_s, u"?3"_s);
    return u"SELECT m.id, m.body, m.sent_at, m.deleted_at, m.attachment_path, m.attachment_name, "
           "m.sender_person_id, m.sender_student_id, "_s
        + sql::nameOf(u"p"_s, u"s"_s)
        + u" AS sender_name, CASE WHEN COALESCE(m.sender_student_id, '') != '' THEN 'student' ELSE "
          "(SELECT ra.role FROM role_assignment ra WHERE ra.person_id = m.sender_person_id "
          "AND ra.school_id = m.school_id AND ra.is_active = 1 AND ra.role NOT IN ('parent', 'student') ORDER BY "_s
        + senderRoleRank()
        + u" LIMIT 1) END AS sender_role, "
          "EXISTS (SELECT 1 FROM ps_crud q WHERE json_extract(q.data, '$.id') = m.id) AS pending, "
          "(SELECT COUNT(*) FROM conversation_member om WHERE om.conversation_id = m.conversation_id AND "_s
        + others
        + u" AND COALESCE(om.last_read_at, '') != '' AND datetime(om.last_read_at) >= datetime(m.sent_at)) "
          "AS read_by, (SELECT COUNT(*) FROM conversation_member om WHERE om.conversation_id = m.conversation_id "
          "AND "_s
        + others
        + u") AS recipients FROM message m LEFT JOIN person p ON p.id = m.sender_person_id "
          "LEFT JOIN student s ON s.id = m.sender_student_id WHERE m.conversation_id = ?1 ORDER BY m.sent_at"_s;
}

MessageView messageOf(const local::Row& row, const OptionalId& personId, const OptionalId& studentId)
{
    const OptionalId senderPerson = idOf(row[u"sender_person_id"]);
    const OptionalId senderStudent = idOf(row[u"sender_student_id"]);
    MessageView view;
    view.id = row[u"id"].toString();
    view.body = row[u"body"].toString();
    view.sentAt = messagingTime(row[u"sent_at"]).value_or(QDateTime::currentDateTime());
    // The person id decides whenever the row has one. The test of senderStudent is needed because
    // two empty optionals compare equal: a row without a sender would otherwise belong to a caller
    // without a pupil id.
    view.isMine = senderPerson ? senderPerson == idOf(idOrNull(personId))
                               : senderStudent && senderStudent == idOf(idOrNull(studentId));
    view.senderName = row[u"sender_name"].toString();
    view.senderRole = idOf(row[u"sender_role"]);
    view.attachmentPath = idOf(row[u"attachment_path"]);
    view.attachmentName = idOf(row[u"attachment_name"]);
    view.deleted = !row[u"deleted_at"].isNull();
    view.pending = row[u"pending"].toInt() == 1;
    view.readBy = row[u"read_by"].toInt();
    view.recipients = row[u"recipients"].toInt();
    return view;
}

} // namespace

state::Stream<QList<MessageView>> MessagingRepository::watchMessages(
    QString conversationId, OptionalId personId, OptionalId studentId) const
{
    if (!local::powerSyncReady)
        return state::Stream<QList<MessageView>>::of({});
    // The ids are captured by value because the mapping runs again on later changes, after this
    // call has returned.
    return sql::liveList<MessageView>(messagesQuery(),
        local::makeParams(conversationId, idOrNull(personId), idOrNull(studentId)),
        [personId, studentId](const local::Row& row) { return messageOf(row, personId, studentId); });
}

QCoro::Task<QString> MessagingRepository::send(std::optional<QString> body, QString conversationId, QString schoolId,
    OptionalId senderPersonId, OptionalId senderStudentId, MessageAttachment attachment) const
{
    const QString words = body.value_or(QString()).trimmed();
    // An empty path counts as no file. The exception reaches the caller when the task is awaited.
    if (words.isEmpty() && !idOf(idOrNull(attachment.path)))
        throw std::invalid_argument("a message needs words or a file");
    const QString id = utils::newUuid();
    // A file without words stores NULL as its body. school_id matters on reading: the sender's
    // role is looked up at that school.
    auto insert = local::powerSyncDb->execute(
        u"INSERT INTO message (id, conversation_id, school_id, sender_person_id, sender_student_id, body, "
        "attachment_path, attachment_name, attachment_type, attachment_size, sent_at, version) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, "_s
            + messagingNow + u", 0)"_s,
        local::makeParams(id, conversationId, schoolId, idOrNull(senderPersonId), idOrNull(senderStudentId),
            words.isEmpty() ? QVariant() : QVariant(words), idOrNull(attachment.path), idOrNull(attachment.name),
            attachment.size ? QVariant(*attachment.size) : QVariant()));
    co_await insert;
    co_return id;
}

QCoro::Task<> MessagingRepository::editMessage(QString messageId, QString body) const
{
    auto edit = local::powerSyncDb->execute(
        u"UPDATE message SET body = ?, edited_at = "_s + messagingNow + u" WHERE id = ?"_s,
        local::makeParams(body.trimmed(), messageId));
    co_await edit;
}

// The row stays and gains deleted_at, so watchMessages can still return it flagged as deleted,
// while markRead no longer counts it as unread.
QCoro::Task<> MessagingRepository::deleteMessage(QString messageId) const
{
    auto remove = local::powerSyncDb->execute(
        u"UPDATE message SET deleted_at = "_s + messagingNow + u" WHERE id = ?"_s, local::makeParams(messageId));
    co_await remove;
}

QCoro::Task<> MessagingRepository::markRead(QString conversationId, OptionalId personId, OptionalId studentId) const
{
    if (!local::powerSyncReady)
        co_return;
    const local::Params ids = local::makeParams(conversationId, idOrNull(personId), idOrNull(studentId));
    // A row comes back when the marker is set and no undeleted message is later. The date() test
    // is a coarse text comparison, the datetime() test the exact one. For a marker of
    // 2024-05-10T08:00:00Z the first keeps texts from 2024-05-09 on; the spare day lets through
    // 2024-05-09T23:30:00-10:00, which is 09:30 UTC on the 10th and so unread. An absent id is
    // bound as NULL, which equals nothing.
    auto upToDate = local::powerSyncDb->getOptional(
        u"SELECT 1 FROM conversation_member m WHERE m.conversation_id = ?1 AND (m.person_id = ?2 "
        "OR m.student_id = ?3) AND COALESCE(m.last_read_at, '') != '' AND NOT EXISTS (SELECT 1 FROM message x "
        "WHERE x.conversation_id = ?1 AND x.deleted_at IS NULL "
        "AND x.sent_at >= date(m.last_read_at, '-1 day') AND datetime(x.sent_at) > datetime(m.last_read_at))"_s,
        ids);
    if (co_await upToDate)
        co_return;
    auto marker = local::powerSyncDb->getOptional(
        u"SELECT id FROM conversation_member WHERE conversation_id = ? AND (person_id = ? OR student_id = ?)"_s, ids);
    if (const std::optional<local::Row> row = co_await marker) {
        auto update = local::powerSyncDb->execute(
            u"UPDATE conversation_member SET last_read_at = "_s + messagingNow + u" WHERE id = ?"_s,
            local::makeParams((*row)[u"id"].toString()));
        co_await update;
        co_return;
    }
    // One statement that looks again: two overlapping first reads of a default group leave one marker.
    auto insert = local::powerSyncDb->execute(
        u"INSERT INTO conversation_member (id, conversation_id, person_id, student_id, member_role, last_read_at, "
        "version) SELECT ?1, ?2, ?3, ?4, 'member', "_s
            + messagingNow
            + u", 0 WHERE NOT EXISTS (SELECT 1 FROM conversation_member WHERE conversation_id = ?2 "
              "AND (person_id = ?3 OR student_id = ?4))"_s,
        local::makeParams(utils::newUuid(), conversationId, idOrNull(personId), idOrNull(studentId)));
    co_await insert;
}

// Takes the person's time before the pupil's. LIMIT 1 has no ORDER BY, so the result is tied to a
// definite member only when the conversation has one other.
state::Stream<std::optional<QDateTime>> MessagingRepository::watchLastSeen(
    QString conversationId, OptionalId personId, OptionalId studentId) const
{
    if (!local::powerSyncReady)
        return state::Stream<std::optional<QDateTime>>::of(std::nullopt);
    const QString query = u"SELECT COALESCE(p.last_seen_at, s.last_seen_at) AS seen FROM conversation_member om "
                          "LEFT JOIN person p ON p.id = om.person_id LEFT JOIN student s ON s.id = om.student_id "
                          "WHERE om.conversation_id = ?1 AND "_s
        + sql::notTheCaller(u"om"_s, u"person_id"_s, u"student_id"_s, u"?2"_s, u"?3"_s) + u" LIMIT 1"_s;
    return state::liveStream(
        local::powerSyncDb->watch(query, local::makeParams(conversationId, idOrNull(personId), idOrNull(studentId))))
        .map([](const local::ResultSet& rows) -> std::optional<QDateTime> {
            if (rows.isEmpty())
                return std::nullopt;
            return messagingTime(rows.front()[u"seen"]);
        });
}

} // namespace quillora::messaging
