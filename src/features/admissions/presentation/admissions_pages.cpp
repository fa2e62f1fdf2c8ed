/*
 * Registers a factory under the shell's admissions section; it builds a new AdmissionsPage per
 * call and passes on the context's push callback.
 */
#include "features/admissions/presentation/admissions_pages.h"

#include "features/admissions/presentation/admissions_page.h"
#include "features/home/presentation/section_pages.h"

namespace quillora::admissions {

void registerAdmissionsPages()
{
    home::registerSectionPage(home::AppSection::admissions,
        [](const home::SectionPageContext& context) { return std::make_unique<AdmissionsPage>(context.push); });
}

} // namespace quillora::admissions
