/*
 * Ties the staff screens to the places that open them: a factory for the registration page and a
 * builder for each of two home sections. No page is made at registration; a lambda makes a new one
 * at each call and hands its ownership to the caller.
 */
#include "features/staff/presentation/staff_list_pages.h"

#include "features/home/presentation/section_pages.h"
#include "features/staff/domain/staff_list.h"
#include "features/staff/presentation/staff_list_page.h"
#include "features/staff/presentation/staff_pages.h"
#include "features/staff/presentation/staff_registration_page.h"
#include "features/staff/presentation/teachers_section.h"

namespace quillora::staff {

void registerStaffPages()
{
    registerStaffRegistrationPage(
        [](QString schoolId) -> std::unique_ptr<QWidget> { return std::make_unique<AddTeacherPage>(schoolId); });
    // The section starts with no title of its own and with the all-roles filter.
    home::registerSectionPage(home::AppSection::staff, [](const home::SectionPageContext& context) {
        return std::make_unique<StaffPage>(std::nullopt, kAllRoles, context.push);
    });
    home::registerSectionPage(home::AppSection::teachers,
        [](const home::SectionPageContext& context) { return std::make_unique<TeachersSection>(context.push); });
}

} // namespace quillora::staff
