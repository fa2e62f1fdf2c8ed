/*
 * Registers a factory for the finance section that makes a new FinancePage at each call, with its
 * own copy of overviewStrip.
 */
#include "features/finance/presentation/finance_pages.h"

#include "features/home/presentation/section_pages.h"

namespace quillora::finance {

void registerFinancePages(FinancePage::OverviewStrip overviewStrip)
{
    home::registerSectionPage(home::AppSection::finance, [overviewStrip](const home::SectionPageContext& context) {
        return std::make_unique<FinancePage>(context.push, overviewStrip);
    });
}

} // namespace quillora::finance
