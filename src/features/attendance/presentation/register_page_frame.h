#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QVBoxLayout;
class QWidget;

namespace quillora::attendance {

// What a register page holds of whom it is shown to: the active school and the user's roles there.
struct RegisterFollowing {
    std::optional<QString> schoolId;
    QStringList roles;
};

// Lays `page` out as a register page: a column 1160 wide with its margins and a stretch at its end, returned.
QVBoxLayout* registerPageColumn(QWidget* page);

// Follows the active school and roles into `following` for `page`: `schoolChanged` runs when the school changes
// or while `shown` answers false, `rolesChanged` when the roles change (both also at once, with what holds now).
void followSchoolAndRoles(QWidget* page, RegisterFollowing& following, std::function<bool()> shown,
    std::function<void()> schoolChanged, std::function<void()> rolesChanged);

} // namespace quillora::attendance
