/*
 * Links four sections of the home shell to the results page, one tab each, through a table and one
 * registration loop.
 */
#include "features/broadsheets/presentation/academia_pages.h"

#include "features/broadsheets/presentation/master_academia_page.h"
#include "features/home/presentation/section_pages.h"

#include <utility>

namespace quillora::broadsheets {

void registerAcademiaPages()
{
    // The shell names each page by its section's key ("ac-classes", ...).
    const std::pair<home::AppSection, AcademiaTab> sections[]
        = {{home::AppSection::academiaClass, AcademiaTab::classes},
            {home::AppSection::academiaDepartment, AcademiaTab::department},
            {home::AppSection::academiaSubclass, AcademiaTab::subclass},
            {home::AppSection::academiaSubjects, AcademiaTab::subjects}};
    for (const auto& [section, tab] : sections) {
        // The tab is captured by value because the table is gone once this function returns. Each
        // call of the factory makes a new page, and the section context is not used.
        home::registerSectionPage(
            section, [tab](const home::SectionPageContext&) { return std::make_unique<MasterAcademiaPage>(tab); });
    }
}

} // namespace quillora::broadsheets
