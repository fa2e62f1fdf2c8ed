#include "features/home/presentation/section_pages.h"

#include "core/widgets/kit.h"

#include <QLabel>
#include <QMap>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::home {

namespace {

struct Registry {
    QMap<AppSection, SectionPageFactory> sections;
    QMap<PlatformSection, PlatformPageFactory> platform;
    QMap<ShellPart, SectionPageFactory> parts;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void registerSectionPage(AppSection section, SectionPageFactory factory)
{
    registry().sections.insert(section, std::move(factory));
}

void registerPlatformPage(PlatformSection section, PlatformPageFactory factory)
{
    registry().platform.insert(section, std::move(factory));
}

void registerShellPart(ShellPart part, SectionPageFactory factory)
{
    registry().parts.insert(part, std::move(factory));
}

SectionPageFactory sectionPageFactory(AppSection section)
{
    return registry().sections.value(section);
}

PlatformPageFactory platformPageFactory(PlatformSection section)
{
    return registry().platform.value(section);
}

SectionPageFactory shellPartFactory(ShellPart part)
{
    return registry().parts.value(part);
}

void clearShellRegistrations()
{
    registry() = Registry();
}

std::unique_ptr<QWidget> makeTitlePage(const widgets::ShownText& title)
{
    auto page = std::make_unique<QWidget>();
    page->setObjectName(u"section_title_page"_s);
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(24, 24, 24, 24);
    auto* label = widgets::makeLabel(title, theme::TextStyle::headlineSmall, page.get());
    label->setObjectName(u"section_title"_s);
    column->addWidget(label);
    column->addStretch(1);
    return page;
}

} // namespace quillora::home
