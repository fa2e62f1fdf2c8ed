#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/promotion/data/promotion_repository.h"

#include <memory>

namespace quillora::promotion {

extern const state::Provider<std::shared_ptr<const PromotionRepository>> promotionRepositoryProvider;
// The school's classes by name, live; one empty list while the local database is not open.
extern const state::Family<state::AsyncValue<QList<PromotionClass>>, QString> promotionClassesProvider;

} // namespace quillora::promotion
