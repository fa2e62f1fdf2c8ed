#pragma once

#include "features/public_site/presentation/public_page.h"

#include <memory>

namespace quillora::public_site {

// The landing page ("/landing"): the hero with its sample dashboard, then the six features; its "Features" item
// scrolls to them.
std::unique_ptr<PublicPage> makeLandingPage(Go go);
// The about page ("/about") and the contact page ("/contact").
std::unique_ptr<PublicPage> makeAboutPage(Go go);
std::unique_ptr<PublicPage> makeContactPage(Go go);

} // namespace quillora::public_site
