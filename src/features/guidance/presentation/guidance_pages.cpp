/*
 * Registers a factory for the guidance section of the home shell; each call of it makes a new
 * GuidancePage.
 */
#include "features/guidance/presentation/guidance_pages.h"

#include "features/guidance/presentation/guidance_page.h"
#include "features/home/presentation/section_pages.h"

namespace quillora::guidance {

void registerGuidancePages()
{
    home::registerSectionPage(
        home::AppSection::guidance, [](const home::SectionPageContext&) { return std::make_unique<GuidancePage>(); });
}

} // namespace quillora::guidance
