#pragma once

#include "l10n/app_localization_messages.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::home {

// Every page the home shell can show, in display order. The identifiers (identifier()) are also the texts by
// which a notification names the section it links to.
enum class AppSection {
    dashboard,
    myChildren,
    myFees,
    myRecord,
    orgPrograms,
    admissions,
    students,
    teachers,
    staff,
    classes,
    departments,
    subjects,
    teachingAssignments,
    lessonNotes,
    grades,
    attendance,
    timetable,
    discipline,
    guidance,
    reportCards,
    reportTemplates,
    promotion,
    academiaClass,
    academiaDepartment,
    academiaSubclass,
    academiaSubjects,
    finance,
    payroll,
    messages,
    communication,
    library,
    scholarships,
    analytics,
    schoolProfile,
    settings,
    profile,
};

// Every section, in display order.
const QList<AppSection>& allSections();

// "dashboard", "myChildren", ... exactly as the enumerators are spelled.
QString identifier(AppSection section);
// The section of an identifier (case-sensitive), or none.
std::optional<AppSection> sectionFromIdentifier(QStringView identifier);

l10n::MessageKey labelKey(AppSection section);
// The section's label in a catalogue (both texts joined in the bilingual one).
QString localizedLabel(AppSection section, const l10n::AppLocalizations& texts);
// Material icon names: the section's icon and the one shown while it is selected.
QString sectionIcon(AppSection section);
QString sectionSelectedIcon(AppSection section);

// The four sections that open the tabs of the master academia page.
bool isAcademiaSection(AppSection section);

// A group of the side navigation: its title and its members in the group's own order.
struct NavGroup {
    l10n::MessageKey title;
    QList<AppSection> members;
};
const QList<NavGroup>& navGroups();

} // namespace quillora::home
