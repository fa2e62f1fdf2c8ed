#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/console/data/platform_reads.h"
#include "features/console/data/platform_service.h"

#include <memory>

namespace quillora::console {

// The console's calls of the product's service, over the application's backend and product clients.
extern const state::Provider<std::shared_ptr<const PlatformService>> platformServiceProvider;

// The verification queue's lists, read when first watched and again after each change the page makes: every
// school and every organisation by name (Z to A, unnamed last), and every school's documents together.
extern const state::Provider<state::AsyncValue<PlatformRows>> kycSchoolsProvider;
extern const state::Provider<state::AsyncValue<PlatformRows>> kycOrgsProvider;
using SchoolDocuments = QMap<QString, QList<QJsonObject>>;
extern const state::Provider<state::AsyncValue<SchoolDocuments>> kycDocumentsProvider;

} // namespace quillora::console
