/*
 * Hands the home shell a factory for its timetable section, which builds a new page from the
 * context's push on each call.
 */
#include "features/timetable/presentation/timetable_pages.h"

#include "features/home/presentation/section_pages.h"
#include "features/timetable/presentation/timetable_page.h"

namespace quillora::timetable {

void registerTimetablePages()
{
    home::registerSectionPage(home::AppSection::timetable,
        [](const home::SectionPageContext& context) { return std::make_unique<TimetablePage>(context.push); });
}

} // namespace quillora::timetable
