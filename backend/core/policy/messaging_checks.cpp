/*
 * Decides whether a caller's write to the conversation, member, message and invitation tables
 * stands, answering a row-level security refusal or nothing. Changes and deletes are judged
 * against the rows as stored before the write; new rows are read back by rowid after it, so counts
 * include them. Each row becomes a map of column texts, its conversation is looked up where the
 * rule needs it, and the caller is matched through the ids and roles in AccessContext. Membership
 * of a school, staff or class group comes from those ids; other conversations go by their
 * conversation_member rows.
 */
#include "policy/messaging_rules.h"

#include "catalog/catalog.h"
#include "policy/messaging_reach.h"

#include <algorithm>
#include <map>
#include <set>

namespace quillora::backend::messaging_rules {

namespace {

using Stored = std::map<std::string, std::optional<std::string>>;

// 42501 is PostgreSQL's insufficient_privilege code. Changes, deletes and inserts share this one
// wording, so the answer doesn't tell which rule refused.
Policy::Refusal messagingRefusal(const TableDef& table)
{
    return {"42501", "new row violates row-level security policy for table \"" + table.name + "\"", {}};
}

// Keeps NULL apart from an empty string, which changedColumns needs to see a write that turns one
// into the other.
std::optional<std::string> storedText(const Statement& row, int column)
{
    return row.isNull(column) ? std::nullopt : std::optional<std::string>(row.text(column));
}

// Every column of a row, as text.
std::optional<Stored> storedRow(Connection& connection, const TableDef& table, std::int64_t rowid)
{
    std::string columns;
    for (const auto& column : table.columns)
        columns += (columns.empty() ? "" : ", ") + quoted(column.name);
    Statement statement = connection.prepare("SELECT " + columns + " FROM " + quoted(table.name) + " WHERE rowid = ?1");
    statement.bind(1, rowid);
    if (!statement.step())
        return std::nullopt;
    // The select list was built in catalog order, so result column i belongs to table.columns[i].
    Stored row;
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        row[table.columns[i].name] = storedText(statement, int(i));
    return row;
}

// A column the row lacks, a NULL and an empty string all read as empty here; a misspelt column
// name therefore goes unnoticed and reads as unset.
std::string textOf(const Stored& row, const std::string& column)
{
    const auto found = row.find(column);
    return found == row.end() || !found->second ? std::string() : *found->second;
}

// An empty id stands for an unset column and matches nobody, whatever the set holds.
bool among(const std::set<std::string>& ids, const std::string& id)
{
    return !id.empty() && ids.count(id) > 0;
}

// NULL columns are held as empty strings. An empty createdBy marks a conversation with no person
// as creator, which ownRowAllowed treats apart.
struct Conversation {
    std::string id;
    std::string kind;
    std::string school;
    std::string subClass;
    std::string postPolicy;
    std::string createdBy;
};

std::optional<Conversation> conversationOf(Connection& connection, const std::string& id)
{
    Statement statement = connection.prepare(
        "SELECT kind, school_id, sub_class_id, post_policy, created_by FROM conversation WHERE id = ?1");
    statement.bind(1, id);
    if (!statement.step())
        return std::nullopt;
    const auto text = [&](int column) { return storedText(statement, column).value_or(std::string()); };
    return Conversation {id, text(0), text(1), text(2), text(3), text(4)};
}

// These kinds take their members from the school's records; a member row in one is just the
// holder's own marker and grants nothing.
bool isDefaultGroup(const Conversation& conversation)
{
    return conversation.kind == "school" || conversation.kind == "staff" || conversation.kind == "class";
}

// A direct conversation is neither a default group nor manageable: its admin may add the other
// party but can't rename it, change roles or remove others.
bool isManageable(const Conversation& conversation)
{
    return conversation.kind == "group" || conversation.kind == "organization";
}

// "(person_id IN (…) OR student_id IN (…))" over the caller's own ids, its values appended to `values`.
std::string callerMatch(
    const AccessContext& context, std::vector<SqlValue>& values, const std::string& person, const std::string& student)
{
    // Placeholders are numbered from the size of `values`, so whatever the query binds before the
    // match must already be in it. With a conversation id there, two person ids and one pupil id
    // give "(person_id IN (?2, ?3) OR student_id IN (?4))".
    const auto list = [&values](const std::set<std::string>& ids) {
        std::string text;
        for (const auto& id : ids) {
            values.emplace_back(id);
            text += (text.empty() ? "" : ", ") + std::string("?") + std::to_string(values.size());
        }
        return text;
    };
    std::string match;
    if (!context.personIds.empty())
        match = person + " IN (" + list(context.personIds) + ")";
    if (!context.ownStudentIds.empty())
        match += (match.empty() ? "" : " OR ") + student + " IN (" + list(context.ownStudentIds) + ")";
    // A caller with no ids gets a condition that is false for each row, which keeps the SQL around
    // it valid.
    return match.empty() ? "1 = 0" : "(" + match + ")";
}

// The caller's member role in the conversation: "admin", "member", or empty without a member row.
std::string callerRole(Connection& connection, const std::string& conversationId, const AccessContext& context)
{
    std::vector<SqlValue> values {SqlValue(conversationId)};
    const std::string match = callerMatch(context, values, "person_id", "student_id");
    // A caller with several ids can match several member rows; the ordering puts an admin row
    // first, so the strongest role is the one read.
    Statement statement
        = connection.prepare("SELECT member_role FROM conversation_member WHERE conversation_id = ?1 AND " + match
            + " ORDER BY CASE WHEN member_role = 'admin' THEN 0 ELSE 1 END");
    statement.bindAll(values);
    return statement.step() ? storedText(statement, 0).value_or("member") : std::string();
}

// True for the class master of the class and for a teacher of one of its subject offerings.
bool teachesClass(Connection& connection, const std::string& subClass, const AccessContext& context)
{
    // Without person ids the IN lists below would be empty, so the answer is given before the SQL
    // is built.
    if (subClass.empty() || context.personIds.empty())
        return false;
    std::vector<SqlValue> values {SqlValue(subClass)};
    // The numbered placeholders let both IN lists share one set of bound values: two person ids
    // become "?2, ?3" in each.
    std::string persons;
    for (const auto& id : context.personIds) {
        values.emplace_back(id);
        persons += (persons.empty() ? "?" : ", ?") + std::to_string(values.size());
    }
    return connection
        .scalar("SELECT 1 FROM sub_class sc WHERE sc.id = ?1 AND (sc.class_master_person_id IN (" + persons
                + ") OR EXISTS (SELECT 1 FROM subject_offering so WHERE so.sub_class_id = sc.id "
                  "AND so.teacher_person_id IN ("
                + persons + ")))",
            values)
        .has_value();
}

// Whether the school's records put the caller in the default group.
bool inDefaultGroup(const Conversation& conversation, const AccessContext& context)
{
    if (conversation.kind == "school")
        return among(context.memberSchools, conversation.school);
    if (conversation.kind == "staff")
        return among(context.staffSchools, conversation.school);
    return conversation.kind == "class" && among(context.classIds, conversation.subClass);
}

// Roles are looked up under this school alone, so being principal of one school gives no say in
// another.
bool administersSchool(const std::string& school, const AccessContext& context)
{
    static const std::set<std::string> administration
        = {"principal", "proprietor", "vice_principal", "secretary", "accountant", "school_it"};
    const auto roles = context.schoolRoles.find(school);
    return roles != context.schoolRoles.end()
        && std::any_of(roles->second.begin(), roles->second.end(),
            [](const std::string& role) { return administration.count(role) > 0; });
}

// Answers for posting rights, not membership; messageAllowed asks for both. In default groups the
// kind decides and the stored post_policy isn't consulted: administration posts to the school
// group, staff to the staff group, teachers to their class.
bool mayPost(Connection& connection, const Conversation& conversation, const AccessContext& context)
{
    if (conversation.kind == "school")
        return administersSchool(conversation.school, context);
    if (conversation.kind == "staff")
        return among(context.staffSchools, conversation.school);
    if (conversation.kind == "class")
        return teachesClass(connection, conversation.subClass, context);
    const std::string role = callerRole(connection, conversation.id, context);
    // Just the exact value "admins" restricts posting; under another policy, or none, each member
    // may post.
    return !role.empty() && (conversation.postPolicy != "admins" || role == "admin");
}

bool ownMember(const Stored& row, const AccessContext& context)
{
    return among(context.personIds, textOf(row, "person_id"))
        || among(context.ownStudentIds, textOf(row, "student_id"));
}

// Whether the person or pupil of a member row belongs to the school.
bool belongsToSchool(Connection& connection, const Stored& row, const std::string& school)
{
    const std::string person = textOf(row, "person_id");
    const std::string pupil = textOf(row, "student_id");
    // Exactly one of the two must be set: the comparison holds when both are empty or both are
    // filled, and such a row belongs to no school.
    if (!person.empty() == !pupil.empty())
        return false;
    if (!pupil.empty())
        return connection.scalar("SELECT 1 FROM student WHERE id = ?1 AND school_id = ?2", {pupil, school}).has_value();
    // A person belongs through an active role at the school or as guardian of one of its pupils,
    // so a parent without a role still counts.
    return connection
        .scalar("SELECT 1 FROM role_assignment WHERE person_id = ?1 AND school_id = ?2 AND is_active = 1 UNION "
                "SELECT 1 FROM guardian_link WHERE guardian_person_id = ?1 AND school_id = ?2",
            {person, school})
        .has_value();
}

// Expects SQL that yields an integer, such as SELECT COUNT(*); std::get throws on another type.
std::int64_t countOf(Connection& connection, const std::string& sql, const std::vector<SqlValue>& values)
{
    const auto count = connection.scalar(sql, values);
    return count ? std::get<std::int64_t>(*count) : 0;
}

// The caller's own member row: the creator's first row, a read marker of a default group, an accepted invitation.
bool ownRowAllowed(
    Connection& connection, const Conversation& conversation, const Stored& row, const AccessContext& context)
{
    const std::string role = textOf(row, "member_role");
    if (isDefaultGroup(conversation))
        return role == "member" && inDefaultGroup(conversation, context);
    // A pupil's conversation has no created_by, so its maker is known by being first in. The row
    // under check is already stored and counted: a count of 1 means nobody was there before, while
    // 2 means someone was.
    const bool madeByCaller = among(context.personIds, conversation.createdBy)
        || (conversation.createdBy.empty() && !context.ownStudentIds.empty()
            && countOf(
                   connection, "SELECT COUNT(*) FROM conversation_member WHERE conversation_id = ?1", {conversation.id})
                == 1);
    // The creator's row may carry the admin role; the other paths through this method accept
    // "member" alone.
    if (madeByCaller)
        return true;
    std::vector<SqlValue> values {SqlValue(conversation.id)};
    const std::string match = callerMatch(context, values, "person_id", "student_id");
    return role == "member"
        && connection
               .scalar(
                   "SELECT 1 FROM conversation_invite WHERE conversation_id = ?1 AND status = 'accepted' AND " + match,
                   values)
               .has_value();
}

// Tries the general limits first, then two ways in: the caller's own row by ownRowAllowed, or an
// admin adding somebody else.
bool memberRowAllowed(Connection& connection, const Stored& row, const AccessContext& context)
{
    const auto conversation = conversationOf(connection, textOf(row, "conversation_id"));
    if (!conversation || !belongsToSchool(connection, row, conversation->school))
        return false;
    const std::string person = textOf(row, "person_id");
    const std::string pupil = textOf(row, "student_id");
    // The new row counts itself, so 1 is normal and 2 means this person or pupil was already a
    // member. The unset one of the two ids is bound as an empty string, which a NULL column
    // doesn't equal.
    if (countOf(connection,
            "SELECT COUNT(*) FROM conversation_member WHERE conversation_id = ?1 AND (person_id = ?2 OR student_id = "
            "?3)",
            {conversation->id, person, pupil})
        > 1)
        return false;
    // A direct conversation holds two members at most; inserting a third makes the count 3 and is
    // refused.
    if (conversation->kind == "direct"
        && countOf(
               connection, "SELECT COUNT(*) FROM conversation_member WHERE conversation_id = ?1", {conversation->id})
            > 2)
        return false;
    if (ownMember(row, context) && ownRowAllowed(connection, *conversation, row, context))
        return true;
    // Whoever adds someone, to a direct conversation or a group, may write to them by the opening rule.
    const auto named = [](const std::string& id) { return id.empty() ? std::nullopt : std::optional<std::string>(id); };
    // The caller's own admin row must already be stored for callerRole to find it, so a creator's
    // row has to be written no later than those of the people they add.
    return !isDefaultGroup(*conversation) && callerRole(connection, conversation->id, context) == "admin"
        && mayOpenConversation(connection, context, conversation->school, named(person), named(pupil));
}

bool messageAllowed(Connection& connection, const Stored& row, const AccessContext& context)
{
    const std::string person = textOf(row, "sender_person_id");
    const std::string pupil = textOf(row, "sender_student_id");
    // Exactly one sender column may be filled, and with the caller's own id. A message naming both
    // a person and a pupil fails, and one naming neither fails because an empty id matches nobody.
    const bool ownSender
        = person.empty() ? among(context.ownStudentIds, pupil) : pupil.empty() && among(context.personIds, person);
    if (!ownSender)
        return false;
    const auto conversation = conversationOf(connection, textOf(row, "conversation_id"));
    // Being in the conversation and being allowed to post are separate tests: a pupil can belong
    // to the school group and still be refused by mayPost.
    return conversation && textOf(row, "school_id") == conversation->school
        && (isDefaultGroup(*conversation) ? inDefaultGroup(*conversation, context)
                                          : !callerRole(connection, conversation->id, context).empty())
        && mayPost(connection, *conversation, context);
}

// Callers start just direct conversations and groups, without system, class or organization marks.
// created_by may stay empty only when the caller has no person id; someone with one must name it,
// which keeps the first-row rule of ownRowAllowed for pupils.
bool conversationAllowed(const Stored& row, const AccessContext& context)
{
    const std::string kind = textOf(row, "kind");
    const std::string createdBy = textOf(row, "created_by");
    return (kind == "direct" || kind == "group")
        && (textOf(row, "is_system").empty() || textOf(row, "is_system") == "0") && textOf(row, "sub_class_id").empty()
        && textOf(row, "organization_id").empty() && among(context.memberSchools, textOf(row, "school_id"))
        && (createdBy.empty() ? context.personIds.empty() : among(context.personIds, createdBy));
}

// An invitation starts as "pending"; the invited side later changes its status, and "accepted" is
// what lets ownRowAllowed admit their member row. invited_by must be a person id of the caller, so
// one with pupil ids alone can't invite.
bool inviteAllowed(Connection& connection, const Stored& row, const AccessContext& context)
{
    const auto conversation = conversationOf(connection, textOf(row, "conversation_id"));
    return conversation && isManageable(*conversation) && textOf(row, "status") == "pending"
        && among(context.personIds, textOf(row, "invited_by")) && belongsToSchool(connection, row, conversation->school)
        && callerRole(connection, conversation->id, context) == "admin";
}

// The columns a write changes: those whose value differs from what the row holds. The row's bookkeeping
// columns change nothing that matters.
std::set<std::string> changedColumns(const Stored& row, const ColumnValues& values)
{
    static const std::set<std::string> bookkeeping = {"updated_at", "last_synced_at", "version"};
    std::set<std::string> changed;
    for (const auto& [column, value] : values) {
        if (bookkeeping.count(column->name))
            continue;
        const auto stored = row.find(column->name);
        // Stays empty for a written NULL. Numbers are turned into text to compare with the stored
        // text, so writing 0 over a stored "0" is no change, while writing an empty string over
        // NULL is one.
        std::optional<std::string> written;
        if (const auto* text = std::get_if<std::string>(&value))
            written = *text;
        else if (const auto* number = std::get_if<std::int64_t>(&value))
            written = std::to_string(*number);
        else if (!std::holds_alternative<std::monostate>(value))
            written = "\x01"; // another kind of value: a change
        if (stored == row.end() || stored->second != written)
            changed.insert(column->name);
    }
    return changed;
}

bool onlyAmong(const std::set<std::string>& changed, const std::set<std::string>& allowed)
{
    return std::all_of(
        changed.begin(), changed.end(), [&allowed](const std::string& column) { return allowed.count(column) > 0; });
}

// `row` holds the values before the update, so ownership and conversation are judged by what is
// stored, not by what the caller writes.
bool changeAllowed(Connection& connection, const TableDef& table, const Stored& row,
    const std::set<std::string>& changed, const AccessContext& context)
{
    if (changed.empty())
        return true;
    // A sender may edit the text or mark it deleted; a change to the sender, school or
    // conversation columns is refused, so a message stays where it was posted.
    if (table.name == "message") {
        const bool sender = among(context.personIds, textOf(row, "sender_person_id"))
            || among(context.ownStudentIds, textOf(row, "sender_student_id"));
        return sender && onlyAmong(changed, {"body", "edited_at", "deleted_at"});
    }
    // The invited person or pupil answers the invitation; the admin who sent it can't change it
    // here.
    if (table.name == "conversation_invite")
        return ownMember(row, context) && onlyAmong(changed, {"status"});
    const auto conversation
        = conversationOf(connection, table.name == "conversation" ? textOf(row, "id") : textOf(row, "conversation_id"));
    if (!conversation)
        return false;
    const bool admin = isManageable(*conversation) && callerRole(connection, conversation->id, context) == "admin";
    if (table.name == "conversation")
        return admin && onlyAmong(changed, {"title", "post_policy"});
    if (table.name == "conversation_member") {
        // The two column sets aren't combined: an admin who writes last_read_at and member_role of
        // their own row in one update passes neither test and is refused.
        if (ownMember(row, context) && onlyAmong(changed, {"last_read_at", "muted_until", "joined_at"}))
            return true;
        return admin && onlyAmong(changed, {"member_role"});
    }
    return true;
}

} // namespace

// Must run before the update: afterwards the stored values would equal the written ones and
// nothing would look changed. Rows that don't exist are passed over, and one refused row refuses
// the whole write.
std::optional<Policy::Refusal> refusedChange(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const ColumnValues& values, const AccessContext& context)
{
    if (!messagingRules(table.name) || context.platformWriter())
        return std::nullopt;
    for (const auto rowid : rowids) {
        const auto row = storedRow(connection, table, rowid);
        if (row && !changeAllowed(connection, table, *row, changedColumns(*row, values), context))
            return messagingRefusal(table);
    }
    return std::nullopt;
}

// Must run while the rows are still there, since a missing row is passed over.
std::optional<Policy::Refusal> refusedDelete(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const AccessContext& context)
{
    if (!messagingRules(table.name) || context.platformWriter())
        return std::nullopt;
    for (const auto rowid : rowids) {
        const auto row = storedRow(connection, table, rowid);
        if (!row)
            continue;
        // Of the messaging tables, just member rows can be deleted by callers; a message is
        // withdrawn by setting deleted_at through an update.
        if (table.name != "conversation_member")
            return messagingRefusal(table);
        // Leaving is open to everyone for their own row, in whatever kind of conversation;
        // removing somebody else takes an admin of a manageable one.
        if (ownMember(*row, context))
            continue;
        const auto conversation = conversationOf(connection, textOf(*row, "conversation_id"));
        if (!conversation || !isManageable(*conversation)
            || callerRole(connection, conversation->id, context) != "admin")
            return messagingRefusal(table);
    }
    return std::nullopt;
}

// An unknown conversation id answers false, the same as one the caller isn't in.
bool belongsToConversation(Connection& connection, const AccessContext& context, const std::string& conversationId)
{
    const auto conversation = conversationOf(connection, conversationId);
    if (!conversation)
        return false;
    return isDefaultGroup(*conversation) ? inDefaultGroup(*conversation, context)
                                         : !callerRole(connection, conversationId, context).empty();
}

std::optional<Policy::Refusal> refusedRows(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& inserted, const std::vector<std::int64_t>& updated, const AccessContext& context)
{
    if (context.platformWriter())
        return std::nullopt;
    // Rows are judged as they now stand in the table, with defaults filled in. `fresh` marks an
    // inserted row; updated ones pass here, since refusedChange compares them with their old
    // values beforehand.
    const auto check = [&](std::int64_t rowid, bool fresh) {
        const auto row = storedRow(connection, table, rowid);
        if (!row)
            return true;
        if (table.name == "conversation")
            return !fresh || conversationAllowed(*row, context);
        if (table.name == "conversation_member")
            return fresh ? memberRowAllowed(connection, *row, context) : true;
        if (table.name == "message")
            return fresh ? messageAllowed(connection, *row, context) : true;
        if (table.name == "conversation_invite")
            return !fresh || inviteAllowed(connection, *row, context);
        return true;
    };
    for (const auto rowid : inserted) {
        if (!check(rowid, true))
            return messagingRefusal(table);
    }
    for (const auto rowid : updated) {
        if (!check(rowid, false))
            return messagingRefusal(table);
    }
    return std::nullopt;
}

} // namespace quillora::backend::messaging_rules
