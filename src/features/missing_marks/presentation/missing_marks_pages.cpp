/*
 * Registers a dashboard page made of the section's title and the missing-marks card, whose click
 * pushes the full list page. The page is built from the context each time the factory runs.
 */
#include "features/missing_marks/presentation/missing_marks_pages.h"

#include "core/widgets/interface_texts.h"
#include "features/home/domain/app_section.h"
#include "features/home/presentation/section_pages.h"
#include "features/missing_marks/presentation/missing_marks_card.h"
#include "features/missing_marks/presentation/missing_marks_page.h"

#include <QVBoxLayout>

namespace quillora::missing_marks {

void registerMissingMarksPages()
{
    // A page registered earlier wins, so the order of registration matters.
    if (home::sectionPageFactory(home::AppSection::dashboard))
        return;
    home::registerSectionPage(home::AppSection::dashboard, [](const home::SectionPageContext& context) {
        std::unique_ptr<QWidget> page
            = home::makeTitlePage(home::localizedLabel(home::AppSection::dashboard, widgets::uiTexts()));
        // The card needs a school id; without an active school the page keeps its title alone.
        if (!context.activeSchoolId)
            return page;
        auto* column = qobject_cast<QVBoxLayout*>(page->layout());
        // The page becomes the card's Qt parent and deletes it; the raw pointer is only used to
        // place it.
        auto* card = new MissingMarksCard(
            *context.activeSchoolId,
            [push = context.push](const MissingMarksScope& scope) {
                if (push)
                    push(std::make_unique<MissingMarksPage>(scope));
            },
            page.get());
        column->insertWidget(column->count() - 1, card);
        return page;
    });
}

} // namespace quillora::missing_marks
