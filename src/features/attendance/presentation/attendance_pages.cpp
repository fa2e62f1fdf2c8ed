#include "features/attendance/presentation/attendance_pages.h"

#include "features/attendance/presentation/attendance_page.h"
#include "features/home/presentation/section_pages.h"

namespace quillora::attendance {

void registerAttendancePages()
{
    home::registerSectionPage(home::AppSection::attendance,
        [](const home::SectionPageContext&) { return std::make_unique<AttendancePage>(); });
}

} // namespace quillora::attendance
