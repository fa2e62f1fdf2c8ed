#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/updates/data/update_manifest.h"
#include "quillora_domain/updates/update_policy.h"

#include <functional>

namespace quillora::updates {

// How the manifest is asked for: from the backend's address by default; tests put their own answer here.
using ManifestRequest = std::function<QCoro::Task<UpdateManifest>()>;
extern const state::Provider<ManifestRequest> manifestRequestProvider;

// The installed version as text, "2.9.0+21" (kept).
extern const state::Provider<state::AsyncValue<QString>> installedVersionProvider;

// The service's answer, asked once per run; a request that has not answered after 5 s is the failed manifest.
extern const state::Provider<state::AsyncValue<UpdateManifest>> updateManifestProvider;

// The installed version against the manifest (kept).
extern const state::Provider<state::AsyncValue<domain::UpdateDecision>> updateDecisionProvider;

// The version of this build: the application's version, else the version the build was made with.
QString installedVersionText();

} // namespace quillora::updates
