/*
 * Wires the messaging repository into the application's reactive state. The sign-in state feeds
 * the identity, the identity feeds the caller's conversations, invitations, messages and last-seen
 * times, and the conversation list feeds the unread total. Each step watches the one before it, so
 * a change at the top replaces the streams below. Conversation members depend on the conversation
 * id and the repository alone.
 */
#include "features/messaging/presentation/messaging_providers.h"

#include "core/state/ref.h"
#include "data/local/power_sync_db.h"
#include "features/auth/presentation/auth_providers.h"

using namespace Qt::StringLiterals;

namespace quillora::messaging {

namespace {

// The identity once it is known: none while it loads or failed.
const MessagingIdentity* knownIdentity(const state::AsyncValue<MessagingIdentity>& identity)
{
    // Only the state of the lookup is tested, not known(): a finished lookup that found nobody
    // still gives a pointer, to an identity whose ids are unset. The pointer refers into the
    // watched value, so callers use it within the same run and do not keep it.
    return identity.isLoading() || identity.hasError() ? nullptr : identity.valueOrNull();
}

} // namespace

// The object is shared as const, so the providers below can only call its const methods.
const state::Provider<std::shared_ptr<const MessagingRepository>> messagingRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const MessagingRepository>(); }, state::keepAlive);

const state::Provider<state::AsyncValue<MessagingIdentity>> messagingIdentityProvider
    = state::provider<state::AsyncValue<MessagingIdentity>>([](state::Ref& ref) {
          const auth::QuilloraAuthState& state = ref.watch(auth::authControllerProvider);
          const auth::Authenticated* user = state.authenticated();
          // Signed out is reported as finished data with an empty identity, not as loading or an
          // error, so dependents do not wait for it.
          if (!user || !local::powerSyncReady)
              return state::AsyncValue<MessagingIdentity>::data({});
          return ref.task(ref.watch(messagingRepositoryProvider)->identityOf(user->userId, user->activeSchoolId));
      });

const state::Provider<state::AsyncValue<QList<ConversationView>>> conversationsProvider
    = state::provider<state::AsyncValue<QList<ConversationView>>>([](state::Ref& ref) {
          // The repository is watched before the early return, so this dependency is registered
          // even in a run that finds no identity.
          const auto repository = ref.watch(messagingRepositoryProvider);
          const MessagingIdentity* identity = knownIdentity(ref.watch(messagingIdentityProvider));
          // While the lookup is loading or has failed, the list is finished and empty; a failed
          // lookup is therefore not passed on as an error here.
          if (!identity)
              return state::AsyncValue<QList<ConversationView>>::data({});
          return ref.stream(repository->watchConversations(identity->personId, identity->studentId));
      });

// Membership is the same for every viewer, so no identity is watched and a change of it does not
// restart this stream.
const state::Family<state::AsyncValue<QList<Participant>>, QString> conversationMembersProvider
    = state::family<QString>([](state::Ref& ref, const QString& conversationId) {
          return ref.stream(ref.watch(messagingRepositoryProvider)->watchMembers(conversationId));
      });

const state::Provider<state::AsyncValue<QList<InviteView>>> invitesProvider
    = state::provider<state::AsyncValue<QList<InviteView>>>([](state::Ref& ref) {
          const auto repository = ref.watch(messagingRepositoryProvider);
          const MessagingIdentity* identity = knownIdentity(ref.watch(messagingIdentityProvider));
          if (!identity)
              return state::AsyncValue<QList<InviteView>>::data({});
          return ref.stream(repository->watchInvites(identity->personId, identity->studentId));
      });

const state::Family<state::AsyncValue<QList<MessageView>>, QString> messagesProvider
    = state::family<QString>([](state::Ref& ref, const QString& conversationId) {
          const auto repository = ref.watch(messagingRepositoryProvider);
          const MessagingIdentity* identity = knownIdentity(ref.watch(messagingIdentityProvider));
          // Without the caller's ids the repository could not tell which messages are their own,
          // so no stream is opened yet.
          if (!identity)
              return state::AsyncValue<QList<MessageView>>::data({});
          return ref.stream(repository->watchMessages(conversationId, identity->personId, identity->studentId));
      });

const state::Family<state::AsyncValue<std::optional<QDateTime>>, QString> lastSeenProvider
    = state::family<QString>([](state::Ref& ref, const QString& conversationId) {
          const auto repository = ref.watch(messagingRepositoryProvider);
          const MessagingIdentity* identity = knownIdentity(ref.watch(messagingIdentityProvider));
          // No value here looks the same to a reader as a person with no last-seen time;
          // lastSeenLabel gives no label for it.
          if (!identity)
              return state::AsyncValue<std::optional<QDateTime>>::data(std::nullopt);
          return ref.stream(repository->watchLastSeen(conversationId, identity->personId, identity->studentId));
      });

const state::Provider<int> unreadTotalProvider = state::provider<int>([](state::Ref& ref) {
    const state::AsyncValue<QList<ConversationView>>& list = ref.watch(conversationsProvider);
    // This check must come before the loop, which dereferences valueOrNull().
    if (list.isLoading() || list.hasError() || !list.hasValue())
        return 0;
    int total = 0;
    // Three conversations with 3, 0 and 2 unread messages give 5; an empty list gives 0.
    for (const ConversationView& conversation : *list.valueOrNull())
        total += conversation.unread;
    return total;
});

} // namespace quillora::messaging
