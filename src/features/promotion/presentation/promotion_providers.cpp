/*
 * Defines the shared repository, kept alive between uses, and the class list stream built on it
 * for each school id.
 */
#include "features/promotion/presentation/promotion_providers.h"

#include "core/state/ref.h"

namespace quillora::promotion {

const state::Provider<std::shared_ptr<const PromotionRepository>> promotionRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const PromotionRepository>(); }, state::keepAlive);

const state::Family<state::AsyncValue<QList<PromotionClass>>, QString> promotionClassesProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          const auto repository = ref.watch(promotionRepositoryProvider);
          // Readiness is tested when the provider is computed; a repository that is not ready
          // gives a single empty list, not an error.
          return ref.stream(repository->isReady() ? repository->watchClasses(schoolId)
                                                  : state::Stream<QList<PromotionClass>>::of({}));
      });

} // namespace quillora::promotion
