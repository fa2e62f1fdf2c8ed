#include "features/finance/presentation/finance_pages.h"

#include "features/finance/presentation/finance_entry_page.h"
#include "features/home/presentation/section_pages.h"

namespace quillora::finance {

void registerFinancePages()
{
    home::registerSectionPage(home::AppSection::finance,
        [](const home::SectionPageContext& context) { return std::make_unique<FinanceEntryPage>(context.push); });
}

} // namespace quillora::finance
