#include "app/root/feature_pages.h"

#include "features/academics/presentation/academics_pages.h"
#include "features/classes/presentation/classes_pages.h"
#include "features/departments/presentation/departments_pages.h"
#include "features/home/presentation/section_pages.h"
#include "features/profile/presentation/profile_page.h"
#include "features/school/presentation/kyc_page.h"
#include "features/settings/presentation/settings_pages.h"

namespace quillora::app {

void registerFeaturePages()
{
    home::registerSectionPage(home::AppSection::profile, [](const home::SectionPageContext& context) {
        return std::make_unique<profile::ProfilePage>(context.schoolSwitcher);
    });
    home::registerShellPart(home::ShellPart::verificationPage, [](const home::SectionPageContext& context) {
        return std::make_unique<school::KycPage>(context.activeSchoolId.value_or(QString()));
    });
    academics::registerAcademicsPages();
    classes::registerClassesPages();
    settings::registerSettingsPages();
    departments::registerDepartmentsPages();
}

} // namespace quillora::app
