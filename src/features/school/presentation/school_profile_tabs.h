#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace quillora::school {

// The profile page's tabs whose content other features provide.
enum class ProfileTab { calendar, academicSetup, documents };

// What such a tab's content is made from.
struct ProfileTabContext {
    QString schoolId;
    bool mayEditLanguage = false; // the active membership holds principal or proprietor
    // Opens a page on top of the current screen.
    std::function<void(std::unique_ptr<QWidget>)> push;
};

using ProfileTabFactory = std::function<std::unique_ptr<QWidget>(const ProfileTabContext&)>;

// The one place where features put their cards into the profile page's tabs, registered once at start-up; a
// tab without a factory stays empty. Registering again replaces the factory.
void registerProfileTab(ProfileTab tab, ProfileTabFactory factory);
ProfileTabFactory profileTabFactory(ProfileTab tab);
// Forgets every registration (tests).
void clearProfileTabs();

} // namespace quillora::school
