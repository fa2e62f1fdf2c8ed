/*
 * Gives the home shell a factory for its grades section; each call builds a new mark sheet page
 * and ignores the context.
 */
#include "features/assessment/presentation/assessment_pages.h"

#include "features/assessment/presentation/mark_sheet_page.h"
#include "features/home/presentation/section_pages.h"

namespace quillora::assessment {

void registerAssessmentPages()
{
    home::registerSectionPage(
        home::AppSection::grades, [](const home::SectionPageContext&) { return std::make_unique<MarkSheetPage>(); });
}

} // namespace quillora::assessment
