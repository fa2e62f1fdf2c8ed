#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace quillora::staff {

// The staff screens other pages open: one staff record and the registration of a new member of staff. The part
// of the feature that builds them registers their makers at start-up; until it does, the pages that would open
// them leave the entries out.
using StaffDetailPageFactory
    = std::function<std::unique_ptr<QWidget>(QString schoolId, QString personId, QString name)>;
using StaffRegistrationPageFactory = std::function<std::unique_ptr<QWidget>(QString schoolId)>;

void registerStaffDetailPage(StaffDetailPageFactory factory);
void registerStaffRegistrationPage(StaffRegistrationPageFactory factory);
// What is registered (an empty function where nothing is).
StaffDetailPageFactory staffDetailPageFactory();
StaffRegistrationPageFactory staffRegistrationPageFactory();

} // namespace quillora::staff
