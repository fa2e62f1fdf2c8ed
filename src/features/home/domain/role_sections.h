#pragma once

#include "features/home/domain/app_section.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::home {

// The rules that turn a user's role codes (those of the active membership) and account kind into what the
// shell offers. Codes and kinds are compared as exact texts. All of it is pure.

// The sections the user may open, in display order, without duplicates.
QList<AppSection> allowedSections(const QStringList& roles, const std::optional<QString>& accountKind);
// The highest-ranking role of the priority list that `roles` holds (the portal roles are not in it).
std::optional<QString> leadRole(const QStringList& roles);
// The allowed sections with the lead role's pinned sections first.
QList<AppSection> orderedSections(const QStringList& roles, const std::optional<QString>& accountKind);

// One row of the side navigation: a group heading or a section, never both.
struct SidebarRow {
    std::optional<QString> heading;
    std::optional<AppSection> section;
    friend bool operator==(const SidebarRow&, const SidebarRow&) = default;
};
QList<SidebarRow> sidebarRows(const QList<AppSection>& allowed, const l10n::AppLocalizations& texts);

// At most two sections for the mobile bottom bar: the first of `sections` other than Profile and Messages.
QList<AppSection> mobileBarSections(const QList<AppSection>& sections);

// The user's title: the lead role's, else the account kind's or the portal role's, else "Member".
QString roleTitle(const l10n::AppLocalizations& texts, const QStringList& roles,
    const std::optional<QString>& accountKind = std::nullopt);

// True when every role is "parent" or "student" (an empty list too).
bool isPortalOnly(const QStringList& roles);

// A count badge: empty at 0 and below, the number up to 99, "99+" from 100 on.
QString countBadgeText(int count);

} // namespace quillora::home
