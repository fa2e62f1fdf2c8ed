/*
 * Hands the home shell a factory that makes a new ReportCardsPage on each call, so no page exists
 * until it runs.
 */
#include "features/reportcards/presentation/report_cards_pages.h"

#include "features/home/presentation/section_pages.h"
#include "features/reportcards/presentation/report_cards_page.h"

namespace quillora::reportcards {

void registerReportCardsPages()
{
    home::registerSectionPage(home::AppSection::reportCards,
        [](const home::SectionPageContext& context) { return std::make_unique<ReportCardsPage>(context.push); });
}

} // namespace quillora::reportcards
