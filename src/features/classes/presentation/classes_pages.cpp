/*
 * Hands two entry points to other features: the home shell gets a factory that builds a new
 * ClassesPage with the context's push, and the students feature gets the subject choice sheet's
 * function pointer.
 */
#include "features/classes/presentation/classes_pages.h"

#include "features/classes/presentation/classes_page.h"
#include "features/classes/presentation/subject_choice_sheet.h"
#include "features/home/presentation/section_pages.h"
#include "features/students/presentation/student_pages.h"

namespace quillora::classes {

void registerClassesPages()
{
    home::registerSectionPage(home::AppSection::classes,
        [](const home::SectionPageContext& context) { return std::make_unique<ClassesPage>(context.push); });
    students::registerSubjectChoiceSheet(&showSubjectChoiceSheet);
}

} // namespace quillora::classes
