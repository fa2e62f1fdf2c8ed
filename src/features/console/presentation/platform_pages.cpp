/*
 * Gives the home shell a factory for its verify section, which makes a new verification page from
 * the context's role and super admin flag at each call.
 */
#include "features/console/presentation/platform_pages.h"

#include "features/console/presentation/verification_page.h"
#include "features/home/presentation/section_pages.h"

namespace quillora::console {

void registerPlatformPages()
{
    home::registerPlatformPage(home::PlatformSection::verify, [](const home::PlatformPageContext& context) {
        return std::make_unique<PlatformVerificationPage>(context.platformRole, context.superAdmin);
    });
}

} // namespace quillora::console
