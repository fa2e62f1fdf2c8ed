/*
 * Registers one factory for each of two home sections. Both factories ignore the section context
 * and build a new page on each call, handing its ownership to the caller through a unique_ptr.
 */
#include "features/scholarships/presentation/scholarships_pages.h"

#include "features/home/presentation/section_pages.h"
#include "features/scholarships/presentation/org_programs_page.h"
#include "features/scholarships/presentation/scholarships_page.h"

namespace quillora::scholarships {

void registerScholarshipsPages()
{
    home::registerSectionPage(home::AppSection::scholarships,
        [](const home::SectionPageContext&) { return std::make_unique<ScholarshipsPage>(); });
    home::registerSectionPage(home::AppSection::orgPrograms,
        [](const home::SectionPageContext&) { return std::make_unique<OrgProgramsPage>(); });
}

} // namespace quillora::scholarships
