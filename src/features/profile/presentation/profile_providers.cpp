/*
 * Connects the profile page and the two-step sign-in card to their repositories through providers
 * that depend on one another. The backend client feeds both repositories; the sign-in state and
 * the profile repository give the profile, and the profile gives the picture address. A change at
 * one step therefore runs the later ones again.
 */
#include "features/profile/presentation/profile_providers.h"

#include "core/session/backend_client_provider.h"
#include "core/state/ref.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/profile/data/mfa_repository.h"
#include "features/profile/data/profile_repository.h"

namespace quillora::profile {

const state::Provider<std::shared_ptr<const ProfileRepository>> profileRepositoryProvider
    = state::provider<std::shared_ptr<const ProfileRepository>>(
        [](state::Ref& ref) {
            // Watched rather than read once, so a replaced client leads to a new repository.
            return std::make_shared<const ProfileRepository>(ref.watch(session::backendClientProvider));
        },
        state::keepAlive);

const state::Provider<state::AsyncValue<std::optional<Profile>>> myProfileProvider
    = state::provider<state::AsyncValue<std::optional<Profile>>>([](state::Ref& ref) {
          const auth::QuilloraAuthState& signIn = ref.watch(auth::authControllerProvider);
          const auth::Authenticated* user = signIn.authenticated();
          // Signed out is a finished state with no profile, not a loading one, so the page does
          // not wait for it.
          if (!user)
              return state::AsyncValue<std::optional<Profile>>::data(std::nullopt);
          const std::shared_ptr<const ProfileRepository> repository = ref.watch(profileRepositoryProvider);
          return ref.task(repository->load(user->userId));
      });

const state::Provider<state::AsyncValue<std::optional<QString>>> myAvatarUrlProvider
    = state::provider<state::AsyncValue<std::optional<QString>>>([](state::Ref& ref) {
          using Url = state::AsyncValue<std::optional<QString>>;
          const state::AsyncValue<std::optional<Profile>> profile = ref.watch(myProfileProvider);
          // Only a first load is passed on as loading. A reload that still holds the earlier
          // profile goes on and uses that profile's path.
          if (profile.isLoading() && !profile.hasValue())
              return Url::loading();
          const std::optional<Profile>* shown = profile.valueOrNull();
          // No profile, a failed load and a profile without a picture all give the same result: no
          // address, so the initials are shown.
          if (!shown || !*shown || !(*shown)->avatarPath)
              return Url::data(std::nullopt);
          const std::shared_ptr<const ProfileRepository> repository = ref.watch(profileRepositoryProvider);
          return ref.task(repository->avatarUrl((*shown)->avatarPath));
      });

const state::Provider<std::shared_ptr<const MfaRepository>> mfaRepositoryProvider
    = state::provider<std::shared_ptr<const MfaRepository>>(
        [](state::Ref& ref) {
            return std::make_shared<const MfaRepository>(ref.watch(session::backendClientProvider));
        },
        state::keepAlive);

const state::Provider<state::AsyncValue<QList<MfaFactor>>> mfaFactorsProvider
    = state::provider<state::AsyncValue<QList<MfaFactor>>>([](state::Ref& ref) {
          // The factors are listed again when this repository is replaced or the provider is
          // invalidated.
          const std::shared_ptr<const MfaRepository> repository = ref.watch(mfaRepositoryProvider);
          return ref.task(repository->listFactors());
      });

} // namespace quillora::profile
