#pragma once

#include "features/staff/domain/staff_member.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::staff {

// One person's record in one school. Optional texts are none when the column is NULL or blank.
struct StaffDetail {
    QString id;
    QString fullName; // empty when NULL
    QStringList roles; // active role codes, each once
    QStringList subjects; // names of the subjects the person may teach, each once, by name
    QStringList classes; // names of the classes whose offerings the person teaches, each once, by name
    int periods = 0; // weekly timetable periods taught
    std::optional<QString> email;
    std::optional<QString> schoolEmail;
    std::optional<QString> phone;
    std::optional<QString> staffCode;
    std::optional<QString> employmentType;
    std::optional<QString> status;
    std::optional<double> baseSalary;
    std::optional<QString> primaryDepartmentId;
    std::optional<QString> department;
    bool hasLogin = false;

    // Terminated and holding no role: taken off the school's staff.
    bool removed() const { return status == QStringLiteral("terminated") && roles.isEmpty(); }
    QString initials() const { return initialsOf(fullName); }
    friend bool operator==(const StaffDetail&, const StaffDetail&) = default;
};

} // namespace quillora::staff
