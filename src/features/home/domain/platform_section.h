#pragma once

#include <QList>
#include <QString>

namespace quillora::home {

// The operator console's sections, in order. Their labels are the same in both interface languages.
enum class PlatformSection {
    overview,
    schools,
    organizations,
    scholarships,
    students,
    staff,
    verify,
    finance,
    accounts,
    audit
};

const QList<PlatformSection>& allPlatformSections();
QString platformLabel(PlatformSection section);
QString platformIcon(PlatformSection section);
QString platformSelectedIcon(PlatformSection section);

// The operator sections of the bottom bar for a platform role; any role other than "super_admin" and
// "platform_admin" gets those of "monitor".
QList<PlatformSection> platformTabsFor(const QString& platformRole);

} // namespace quillora::home
