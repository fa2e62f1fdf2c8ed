#pragma once

#include "features/staff/domain/staff_choices.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quillora::staff {

// What the non-teaching staff sheet gives: the trimmed name and job title, and the salary when one was typed.
struct SupportStaffEntry {
    QString fullName;
    QString jobTitle;
    std::optional<double> salary;
};

// "Add non-teaching staff": full name (at least 2 characters), job title (not blank) and monthly salary (blank or a
// number), checked when Add is pressed; Cancel or a dismissal gives none.
QCoro::Task<std::optional<SupportStaffEntry>> askSupportStaff(QWidget* context);

// "Removed staff (n)": the people removed from the school, live, each with "Restore to school" (which restores them
// and says so, the sheet staying open) and opening the person's record on a tap. Completes when it closes.
QCoro::Task<> showRemovedStaffSheet(
    QWidget* context, QString schoolId, int count, std::function<void(const RemovedPerson&)> open);

} // namespace quillora::staff
