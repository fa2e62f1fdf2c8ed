#pragma once

#include "features/staff/domain/staff_member.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quillora::staff {

// The role filter that keeps everybody.
inline const QString kAllRoles = QStringLiteral("all");

// The entries the user may see: without those holding a head role when the user is a vice-principal without one.
[[nodiscard]] QList<StaffMember> visibleStaff(const QList<StaffMember>& staff, const QStringList& userRoles);

// "all", then every role code held by an entry, once each, in plain text order.
[[nodiscard]] QStringList staffRoleOptions(const QList<StaffMember>& entries);

// The entries, in their order, whose name, e-mail, staff code or school e-mail holds the trimmed, lower-cased
// search, and which hold `roleFilter` itself (any role for "all").
[[nodiscard]] QList<StaffMember> matchingStaff(
    const QList<StaffMember>& entries, const QString& search, const QString& roleFilter);

// One group of the narrow list: the role that heads it ("" for none of the known roles) and its members.
struct StaffGroup {
    QList<StaffMember> members;
    QString role;
    friend bool operator==(const StaffGroup&, const StaffGroup&) = default;
};

// Each entry in the group of the first role it holds in the order principal, proprietor, vice_principal,
// discipline_master, guidance_counselor, hod, class_master, accountant, secretary, school_it, teacher, else in
// the group ""; groups in that order, empty ones left out, "" last, members in their given order.
[[nodiscard]] QList<StaffGroup> groupByRole(const QList<StaffMember>& entries);

} // namespace quillora::staff
