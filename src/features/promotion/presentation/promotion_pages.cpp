/*
 * Registers a factory for the home shell's promotion section; each call of it returns a new
 * PromotionPage, ignoring the context.
 */
#include "features/promotion/presentation/promotion_pages.h"

#include "features/home/presentation/section_pages.h"
#include "features/promotion/presentation/promotion_page.h"

namespace quillora::promotion {

void registerPromotionPages()
{
    home::registerSectionPage(
        home::AppSection::promotion, [](const home::SectionPageContext&) { return std::make_unique<PromotionPage>(); });
}

} // namespace quillora::promotion
