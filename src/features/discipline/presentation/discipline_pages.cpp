/*
 * Registers a factory for the discipline section; each call makes a new page and hands its
 * ownership to the caller.
 */
#include "features/discipline/presentation/discipline_pages.h"

#include "features/discipline/presentation/discipline_page.h"
#include "features/home/presentation/section_pages.h"

namespace quillora::discipline {

void registerDisciplinePages()
{
    home::registerSectionPage(home::AppSection::discipline,
        [](const home::SectionPageContext&) { return std::make_unique<DisciplinePage>(); });
}

} // namespace quillora::discipline
