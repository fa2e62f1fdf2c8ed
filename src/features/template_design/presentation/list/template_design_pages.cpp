/*
 * Registers a factory for the report templates section; it ignores its context, since the section
 * finds its school by watching the auth state.
 */
#include "features/template_design/presentation/list/template_design_pages.h"

#include "features/home/presentation/section_pages.h"
#include "features/template_design/presentation/list/report_templates_section.h"

namespace quillora::template_design {

void registerTemplateDesignPages()
{
    home::registerSectionPage(home::AppSection::reportTemplates,
        [](const home::SectionPageContext&) { return std::make_unique<ReportTemplatesSection>(); });
}

} // namespace quillora::template_design
