#include "features/departments/presentation/departments_pages.h"

#include "features/departments/presentation/departments_page.h"
#include "features/home/presentation/section_pages.h"

namespace quillora::departments {

void registerDepartmentsPages()
{
    home::registerSectionPage(home::AppSection::departments,
        [](const home::SectionPageContext& context) { return std::make_unique<DepartmentsPage>(context.push); });
}

} // namespace quillora::departments
