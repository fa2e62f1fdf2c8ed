#pragma once

#include "policy/policy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillora::backend {

// Conversations reach their members only: the people and pupils with a member row of a direct conversation or a
// group, and for the default groups (kinds "school", "staff" and "class", which the server alone makes) whom the
// school's records put in them: every member of the school, its staff, a class's pupils and teachers. Member
// rows, invitations and messages follow their conversation. Nothing for other tables.
std::optional<std::vector<AccessTerm>> messagingRules(const std::string& table);

namespace messaging_rules {

using ColumnValues = std::vector<std::pair<const ColumnDef*, SqlValue>>;

// The rows as stored after a write (`inserted` new, `updated` changed), inside its transaction:
// - a conversation the caller makes is a direct one or a group of a school of theirs, made by themselves;
// - a member row is added by an admin of a group or direct conversation, or is the caller's own: the first row of
//   a conversation they made, their read marker of a default group they belong to, or their answer to an
//   invitation; a direct conversation has two members; one row per member and conversation;
// - a message is the caller's own, in a conversation they belong to and may post in, of its school;
// - an invitation is sent by an admin of a group.
std::optional<Policy::Refusal> refusedRows(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& inserted, const std::vector<std::int64_t>& updated, const AccessContext& context);

// Before an update: a conversation is renamed by an admin of a group; a member row is changed by its member (their
// marker and muting) or by an admin of the group (the role); a message is edited or deleted softly by its sender;
// an invitation is answered by its invitee. What ties a row to its conversation, school and sender never
// changes. Rewriting what a row already holds passes.
std::optional<Policy::Refusal> refusedChange(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const ColumnValues& values, const AccessContext& context);

// Before a delete: a member row goes by its member leaving or by an admin of the group removing it.
std::optional<Policy::Refusal> refusedDelete(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const AccessContext& context);

// Whether the caller belongs to the conversation: a member row of theirs, or the school's records for a default
// group.
bool belongsToConversation(Connection& connection, const AccessContext& context, const std::string& conversationId);

// The default groups of a school (its whole school and its staff) and of each of its classes, made where missing,
// with the school group named as the school.
void keepDefaultGroups(Connection& connection, const std::string& schoolId);
// The same for every school.
void keepEveryDefaultGroup(Connection& connection);
// The schools whose default groups follow a write of these rows (schools and classes), for keepDefaultGroups.
std::vector<std::string> schoolsWithGroupsToKeep(
    Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids);

} // namespace messaging_rules

} // namespace quillora::backend
