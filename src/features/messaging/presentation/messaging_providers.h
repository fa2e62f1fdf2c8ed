#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/messaging/data/messaging_repository.h"
#include "features/messaging/domain/messaging_values.h"

#include <memory>

namespace quillora::messaging {

// The one repository, for the life of the process.
extern const state::Provider<std::shared_ptr<const MessagingRepository>> messagingRepositoryProvider;

// Who the signed-in user is in messaging, looked up again on every change of the sign-in state: their person
// record (with the active school), else their pupil record (with its school), else nobody; all empty while signed
// out or before the local database is open.
extern const state::Provider<state::AsyncValue<MessagingIdentity>> messagingIdentityProvider;

// The caller's conversations, an empty list until the identity is known.
extern const state::Provider<state::AsyncValue<QList<ConversationView>>> conversationsProvider;
// Who belongs to a conversation, by conversation id.
extern const state::Family<state::AsyncValue<QList<Participant>>, QString> conversationMembersProvider;
// The caller's pending invitations, an empty list until the identity is known.
extern const state::Provider<state::AsyncValue<QList<InviteView>>> invitesProvider;

// A conversation's messages as the caller sees them, an empty list until the identity is known.
extern const state::Family<state::AsyncValue<QList<MessageView>>, QString> messagesProvider;
// When the other side of a conversation was last seen.
extern const state::Family<state::AsyncValue<std::optional<QDateTime>>, QString> lastSeenProvider;
// The unread messages of every listed conversation, muted ones included; 0 while the list loads or failed.
extern const state::Provider<int> unreadTotalProvider;

} // namespace quillora::messaging
