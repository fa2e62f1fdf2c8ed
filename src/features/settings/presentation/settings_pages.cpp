/*
 * Registers a factory that builds a new SettingsPage when the section is asked for, passing on the
 * context's push for opening full pages.
 */
#include "features/settings/presentation/settings_pages.h"

#include "features/home/presentation/section_pages.h"
#include "features/settings/presentation/settings_page.h"

namespace quillora::settings {

void registerSettingsPages()
{
    home::registerSectionPage(home::AppSection::settings,
        [](const home::SectionPageContext& context) { return std::make_unique<SettingsPage>(context.push); });
}

} // namespace quillora::settings
