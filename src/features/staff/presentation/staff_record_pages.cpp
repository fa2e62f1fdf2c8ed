/*
 * Plugs the staff detail page and the payroll page into the registries that open them, giving each
 * registry a factory that builds a new page per call.
 */
#include "features/staff/presentation/staff_record_pages.h"

#include "features/home/presentation/section_pages.h"
#include "features/staff/presentation/staff_detail_page.h"
#include "features/staff/presentation/staff_pages.h"
#include "features/staff/presentation/staff_payments_page.h"

namespace quillora::staff {

void registerStaffRecordPages()
{
    // The strings arrive by value, so the page can take them over by move.
    registerStaffDetailPage([](QString schoolId, QString personId, QString name) {
        return std::make_unique<StaffDetailPage>(std::move(schoolId), std::move(personId), std::move(name));
    });
    home::registerSectionPage(home::AppSection::payroll,
        [](const home::SectionPageContext&) { return std::make_unique<StaffPaymentsPage>(); });
}

} // namespace quillora::staff
