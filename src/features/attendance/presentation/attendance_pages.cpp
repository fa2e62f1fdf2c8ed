/*
 * Hooks the daily register's shell into the home navigation by registering a factory that builds a
 * new AttendanceShell whenever the attendance section asks for its page.
 */
#include "features/attendance/presentation/attendance_pages.h"

#include "features/attendance/presentation/attendance_shell.h"
#include "features/home/presentation/section_pages.h"

namespace quillora::attendance {

void registerAttendancePages()
{
    // The section context is ignored, since the shell follows the signed-in roles itself.
    home::registerSectionPage(home::AppSection::attendance,
        [](const home::SectionPageContext&) { return std::make_unique<AttendanceShell>(); });
}

} // namespace quillora::attendance
