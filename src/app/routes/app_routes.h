#pragma once

#include "app/routes/sign_in_status.h"
#include "core/router/router.h"

#include <QString>

#include <memory>
#include <optional>

namespace quillora::routes {

// Where a navigation to `path` (without its query) goes instead, for the sign-in status at that moment; none
// to stay. Legal pages are never redirected; while loading nothing moves; signed out, only the sign-in pages
// stay; signed in, the sign-in pages and "/" lead home.
std::optional<QString> appRedirect(SignInStatus status, const QString& path);

// The page of `factory`, or, when building it throws, the crash screen with the failure's text; the failure
// goes to the error sink (and from there to the error log).
router::PageFactory guardedPage(router::PageFactory factory);

// The one router of the application (kept): its routes, the not-found page, and a redirect that runs again
// whenever the sign-in status changes.
extern const state::Provider<std::shared_ptr<router::Router>> routerProvider;

} // namespace quillora::routes
