#pragma once

#include "core/widgets/shown_text.h"
#include "features/home/domain/app_section.h"
#include "features/home/domain/platform_section.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quillora::home {

// What the shell hands a page it creates. Pages find the signed-in user, the school and the database through
// the providers themselves; these are the few things only the shell knows.
struct SectionPageContext {
    // Shows a section, recording the current one for the back action (the shell's navigate callback).
    std::function<void(AppSection)> navigate;
    // The active school, when the user has one.
    std::optional<QString> activeSchoolId;
    // Makes a school switcher, for the profile page; empty unless the user has more than one membership.
    std::function<std::unique_ptr<QWidget>()> schoolSwitcher;
    // Opens a page inside the section's own stack, beside the side navigation; a back request closes it.
    std::function<void(std::unique_ptr<QWidget>)> push;
};

// What the shell hands an operator page.
struct PlatformPageContext {
    QString platformRole;
    bool superAdmin = false; // the platform role is "super_admin"
    // Makes another operator section current (for the overview's cards).
    std::function<void(PlatformSection)> open;
};

// The parts of the shell that other features provide.
enum class ShellPart {
    verificationPage, // a principal's or proprietor's page while the school is not verified (activeSchoolId set)
    notificationBell, // in the top bar and the mobile app bar; `navigate` opens a notification's section
    messagesButton, // in the top bar; `navigate` with Messages
};

using SectionPageFactory = std::function<std::unique_ptr<QWidget>(const SectionPageContext&)>;
using PlatformPageFactory = std::function<std::unique_ptr<QWidget>(const PlatformPageContext&)>;

// The one place where features put their pages into the home shell. A feature registers once, before the
// shell is first shown (its registration function is called at start-up):
//
//     home::registerSectionPage(home::AppSection::students,
//         [](const home::SectionPageContext&) { return std::make_unique<StudentsPage>(); });
//
// A section without a page shows its title and nothing else; a shell part without a factory is left out.
// Registering again replaces the factory.
void registerSectionPage(AppSection section, SectionPageFactory factory);
void registerPlatformPage(PlatformSection section, PlatformPageFactory factory);
void registerShellPart(ShellPart part, SectionPageFactory factory);

// What is registered (empty functions where nothing is).
SectionPageFactory sectionPageFactory(AppSection section);
PlatformPageFactory platformPageFactory(PlatformSection section);
SectionPageFactory shellPartFactory(ShellPart part);

// Forgets every registration (tests).
void clearShellRegistrations();

// The page of a section or operator section that has none yet: its title, nothing else.
std::unique_ptr<QWidget> makeTitlePage(const widgets::ShownText& title);

} // namespace quillora::home
