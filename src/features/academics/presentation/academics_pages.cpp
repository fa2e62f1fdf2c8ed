/*
 * Hands the home shell a factory for the subjects section and one for the teaching assignments
 * section; a page is built when its factory is called, not on registration, and the context is
 * ignored.
 */
#include "features/academics/presentation/academics_pages.h"

#include "features/academics/presentation/subjects_page.h"
#include "features/academics/presentation/teaching_assignment_page.h"
#include "features/home/presentation/section_pages.h"

namespace quillora::academics {

void registerAcademicsPages()
{
    home::registerSectionPage(
        home::AppSection::subjects, [](const home::SectionPageContext&) { return std::make_unique<SubjectsPage>(); });
    home::registerSectionPage(home::AppSection::teachingAssignments,
        [](const home::SectionPageContext&) { return std::make_unique<TeachingAssignmentPage>(); });
}

} // namespace quillora::academics
