#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What the staff screens offer: pure functions of the caller's role codes (those of the active membership,
// empty when nobody is signed in) and, for some, the separate-proprietor flag (true when somebody other than
// the caller holds the school's proprietor role). A caller passes a test when any role passes it, except that
// a vice-principal without a head role (principal, proprietor) keeps the vice-principal limits on editing,
// removing and viewing records whatever else they hold. quillora-backend holds role and pay writes to the same
// role sets (quillora_domain/staff/staff_roles.h).
namespace quillora::auth {

// Whether the set holds a teaching role (teacher, class master, head of department).
bool anyTeaches(const QSet<QString>& roles);
// May grant or revoke roles at all: a principal, or a proprietor while no separate proprietor exists.
bool canGrantRoles(const QStringList& roles, bool proprietorIsSeparate);
// The roles the caller may grant or revoke, in the screens' order: the nine grantable roles when
// canGrantRoles holds; "principal" alone for a proprietor beside a separate proprietor; else none.
QStringList grantableRolesFor(const QStringList& roles, bool proprietorIsSeparate);
// May add, import and administer staff.
bool canAdministerStaff(const QStringList& roles, bool proprietorIsSeparate = false);
// May see and write salaries.
bool canSeeStaffPay(const QStringList& roles);
// May edit the record of `recordPersonId` holding `recordRoles`; `ownPersonId` is the caller's person (none
// while unknown, which skips the own-record test).
bool canEditStaffRecord(const QStringList& roles, const QString& recordPersonId, const QStringList& recordRoles,
    const std::optional<QString>& ownPersonId);
// May remove staff from the school and see the removed staff.
bool canDeleteStaffRecord(const QStringList& roles);
// May open a record holding `recordRoles`.
bool canViewStaffRecord(const QStringList& roles, const QStringList& recordRoles);

} // namespace quillora::auth
