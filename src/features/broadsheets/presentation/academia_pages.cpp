#include "features/broadsheets/presentation/academia_pages.h"

#include "features/broadsheets/presentation/master_academia_page.h"
#include "features/home/presentation/section_pages.h"

using namespace Qt::StringLiterals;

namespace quillora::broadsheets {

void registerAcademiaPages()
{
    const struct {
        home::AppSection section;
        AcademiaTab tab;
        QString key;
    } sections[] = {{home::AppSection::academiaClass, AcademiaTab::classes, u"ac-classes"_s},
        {home::AppSection::academiaDepartment, AcademiaTab::department, u"ac-department"_s},
        {home::AppSection::academiaSubclass, AcademiaTab::subclass, u"ac-subclass"_s},
        {home::AppSection::academiaSubjects, AcademiaTab::subjects, u"ac-subjects"_s}};
    for (const auto& entry : sections) {
        home::registerSectionPage(entry.section, [tab = entry.tab, key = entry.key](const home::SectionPageContext&) {
            auto page = std::make_unique<MasterAcademiaPage>(tab);
            page->setProperty("sectionKey", key);
            return page;
        });
    }
}

} // namespace quillora::broadsheets
