#include "app/root/feature_pages.h"

#include "features/academics/presentation/academics_pages.h"
#include "features/academics/presentation/school_calendar_card.h"
#include "features/classes/presentation/classes_pages.h"
#include "features/home/presentation/section_pages.h"
#include "features/profile/presentation/profile_page.h"
#include "features/school/presentation/kyc_page.h"
#include "features/settings/presentation/settings_pages.h"
#include "features/school/presentation/school_profile_page.h"
#include "features/school/presentation/school_profile_tabs.h"

namespace quillora::app {

void registerFeaturePages()
{
    home::registerSectionPage(home::AppSection::profile, [](const home::SectionPageContext& context) {
        return std::make_unique<profile::ProfilePage>(context.schoolSwitcher);
    });
    home::registerShellPart(home::ShellPart::verificationPage, [](const home::SectionPageContext& context) {
        return std::make_unique<school::KycPage>(context.activeSchoolId.value_or(QString()));
    });
    home::registerSectionPage(home::AppSection::schoolProfile, [](const home::SectionPageContext& context) {
        return std::make_unique<school::SchoolProfileView>(context.activeSchoolId.value_or(QString()), context.push);
    });
    school::registerProfileTab(school::ProfileTab::calendar, [](const school::ProfileTabContext& context) {
        return std::make_unique<academics::SchoolCalendarCard>(context.schoolId, context.push);
    });
    // The Academic setup and Documents tabs take the school's settings cards (subjects, exam classes, external
    // results; the document language) through school::registerProfileTab once those exist.
    academics::registerAcademicsPages();
    classes::registerClassesPages();
    settings::registerSettingsPages();
}

} // namespace quillora::app
