#include "app/root/feature_pages.h"

#include "features/academics/presentation/academics_pages.h"
#include "features/classes/presentation/classes_pages.h"
#include "features/home/presentation/section_pages.h"
#include "features/profile/presentation/profile_page.h"

namespace quillora::app {

void registerFeaturePages()
{
    home::registerSectionPage(home::AppSection::profile, [](const home::SectionPageContext& context) {
        return std::make_unique<profile::ProfilePage>(context.schoolSwitcher);
    });
    academics::registerAcademicsPages();
    classes::registerClassesPages();
}

} // namespace quillora::app
