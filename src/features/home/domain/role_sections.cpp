/*
 * Decides which sections a user sees and in which order, from the role codes and the kind of
 * account. allowedSections() joins the sections of all roles, and orderedSections() moves those
 * pinned for the highest role to the front. sidebarRows() and mobileBarSections() take such a list
 * and turn it into navigation entries. Two tables drive this: one says what each role may open,
 * the other ranks the roles and gives their title and pinned sections.
 */
#include "features/home/domain/role_sections.h"

#include "l10n/app_localizations.h"

#include <bitset>

using namespace Qt::StringLiterals;

namespace quillora::home {

namespace {

using S = AppSection;
using l10n::MessageKey;

// The order within sections has no effect, because SectionSet puts the result back into display
// order.
struct RoleSections {
    QString role;
    QList<AppSection> sections;
};

// The sections each role code adds. A vice-principal and a proprietor reach the school page too, for the
// calendar and the term sequences they manage.
const QList<RoleSections>& roleSectionTable()
{
    static const QList<RoleSections> table {
        {u"proprietor"_s, {S::staff, S::finance, S::payroll, S::schoolProfile}},
        {u"principal"_s,
            {S::admissions, S::students, S::teachers, S::staff, S::classes, S::departments, S::subjects,
                S::teachingAssignments, S::lessonNotes, S::grades, S::attendance, S::timetable, S::discipline,
                S::guidance, S::reportCards, S::reportTemplates, S::promotion, S::academiaClass, S::academiaDepartment,
                S::academiaSubclass, S::academiaSubjects, S::finance, S::payroll, S::communication, S::library,
                S::analytics, S::schoolProfile, S::settings}},
        {u"vice_principal"_s,
            {S::admissions, S::students, S::teachers, S::staff, S::classes, S::departments, S::subjects,
                S::teachingAssignments, S::lessonNotes, S::grades, S::attendance, S::timetable, S::discipline,
                S::guidance, S::reportCards, S::reportTemplates, S::promotion, S::academiaClass, S::academiaDepartment,
                S::academiaSubclass, S::academiaSubjects, S::communication, S::library, S::analytics,
                S::schoolProfile}},
        {u"hod"_s,
            {S::teachers, S::classes, S::departments, S::subjects, S::lessonNotes, S::grades, S::attendance,
                S::timetable, S::reportCards, S::academiaDepartment, S::academiaSubclass, S::academiaSubjects,
                S::communication, S::library, S::analytics}},
        {u"class_master"_s,
            {S::classes, S::lessonNotes, S::grades, S::attendance, S::timetable, S::reportCards, S::academiaSubclass,
                S::academiaSubjects, S::communication, S::library}},
        {u"teacher"_s,
            {S::students, S::classes, S::subjects, S::lessonNotes, S::grades, S::attendance, S::timetable,
                S::academiaSubjects, S::communication, S::library}},
        {u"secretary"_s,
            {S::admissions, S::students, S::teachers, S::classes, S::attendance, S::timetable, S::reportCards,
                S::communication, S::library}},
        {u"accountant"_s,
            {S::admissions, S::students, S::staff, S::finance, S::payroll, S::communication, S::library, S::analytics}},
        {u"school_it"_s,
            {S::admissions, S::students, S::teachers, S::staff, S::classes, S::departments, S::subjects,
                S::teachingAssignments, S::grades, S::attendance, S::timetable, S::reportCards, S::communication,
                S::library, S::analytics, S::schoolProfile}},
        {u"discipline_master"_s,
            {S::students, S::attendance, S::discipline, S::reportCards, S::communication, S::library, S::analytics}},
        {u"guidance_counselor"_s,
            {S::classes, S::grades, S::attendance, S::guidance, S::reportCards, S::communication, S::library,
                S::analytics}},
        {u"parent"_s, {S::myChildren, S::communication, S::library}},
        {u"student"_s, {S::grades, S::attendance, S::timetable, S::reportCards, S::communication, S::library}},
    };
    return table;
}

// Parent and student have no entry in this ranking, so a user with only those roles has no lead
// role and no pinned sections.
struct LeadRole {
    QString role;
    MessageKey title;
    QList<AppSection> pinned;
};

// Highest first.
const QList<LeadRole>& leadRoles()
{
    static const QList<LeadRole> table {
        {u"principal"_s, MessageKey::roleNamePrincipal, {S::dashboard, S::students, S::reportCards, S::finance}},
        {u"proprietor"_s, MessageKey::roleNameProprietor, {S::dashboard, S::finance, S::payroll, S::staff}},
        {u"vice_principal"_s, MessageKey::roleNameVicePrincipal,
            {S::dashboard, S::students, S::attendance, S::reportCards}},
        {u"discipline_master"_s, MessageKey::roleNameDisciplineMaster,
            {S::dashboard, S::attendance, S::discipline, S::students}},
        {u"guidance_counselor"_s, MessageKey::roleNameGuidanceCounselor,
            {S::dashboard, S::guidance, S::attendance, S::grades}},
        {u"hod"_s, MessageKey::roleNameHod, {S::dashboard, S::lessonNotes, S::grades, S::timetable}},
        {u"class_master"_s, MessageKey::roleNameClassMaster, {S::dashboard, S::attendance, S::grades, S::reportCards}},
        {u"accountant"_s, MessageKey::roleNameAccountant, {S::dashboard, S::finance, S::payroll, S::students}},
        {u"secretary"_s, MessageKey::roleNameSecretary, {S::dashboard, S::students, S::reportCards, S::communication}},
        {u"school_it"_s, MessageKey::roleNameSchoolIt, {S::dashboard, S::students, S::staff, S::timetable}},
        {u"teacher"_s, MessageKey::roleNameTeacher, {S::dashboard, S::attendance, S::grades, S::timetable}},
    };
    return table;
}

// Walks the ranking and not the user's list, so the order of roles does not matter: "teacher" and
// "principal" in either order give the principal. The pointer refers to the static table and stays
// valid; it is null when no role is ranked.
const LeadRole* leadRoleEntry(const QStringList& roles)
{
    for (const LeadRole& entry : leadRoles())
        if (roles.contains(entry.role))
            return &entry;
    return nullptr;
}

// A set with one bit per section, so a section granted by several roles counts once. The size of
// 36 has to cover every enumerator, as set() and test() throw for a position beyond it.
class SectionSet {
public:
    void add(AppSection section) { m_bits.set(std::size_t(section)); }
    void add(const QList<AppSection>& sections)
    {
        for (AppSection section : sections)
            add(section);
    }
    bool contains(AppSection section) const { return m_bits.test(std::size_t(section)); }
    // Walks allSections() instead of the order of adding, which makes the result the same for any
    // order of roles.
    QList<AppSection> inDisplayOrder() const
    {
        QList<AppSection> ordered;
        for (AppSection section : allSections())
            if (contains(section))
                ordered.append(section);
        return ordered;
    }

private:
    std::bitset<36> m_bits;
};

} // namespace

// Dashboard, scholarships, messages and profile are granted to everybody; the rest depends on the
// roles or, when there are none, on the account kind.
QList<AppSection> allowedSections(const QStringList& roles, const std::optional<QString>& accountKind)
{
    SectionSet allowed;
    allowed.add(S::dashboard);
    // The account kind counts only for a user without any role. Staff and school accounts get no
    // page of their own here, while an unknown or absent kind is treated as a family and gets the
    // children and fees pages.
    if (roles.isEmpty()) {
        const QString kind = accountKind.value_or(QString());
        if (kind == u"organization")
            allowed.add(S::orgPrograms);
        else if (kind == u"student")
            allowed.add(S::myRecord);
        else if (kind != u"staff" && kind != u"school")
            allowed.add({S::myChildren, S::myFees});
        allowed.add(S::library);
    }
    // A role missing from the table adds nothing. A user whose only role is unknown is left with
    // the four common sections, without the library, since the list of roles is not empty.
    for (const QString& role : roles)
        for (const RoleSections& entry : roleSectionTable())
            if (entry.role == role)
                allowed.add(entry.sections);
    allowed.add({S::scholarships, S::messages, S::profile});
    return allowed.inDisplayOrder();
}

std::optional<QString> leadRole(const QStringList& roles)
{
    const LeadRole* entry = leadRoleEntry(roles);
    return entry ? std::optional(entry->role) : std::nullopt;
}

// Pinned sections come first, in their pinned order, and only if they are allowed; the others
// follow in display order without repeats. A guidance counselor gets dashboard, guidance,
// attendance and grades, then classes, report cards and so on.
QList<AppSection> orderedSections(const QStringList& roles, const std::optional<QString>& accountKind)
{
    const QList<AppSection> allowed = allowedSections(roles, accountKind);
    QList<AppSection> ordered;
    if (const LeadRole* entry = leadRoleEntry(roles))
        for (AppSection section : entry->pinned)
            if (allowed.contains(section))
                ordered.append(section);
    for (AppSection section : allowed)
        if (!ordered.contains(section))
            ordered.append(section);
    return ordered;
}

// Each row holds either a group title or a section, never both. For the role "parent" the rows are
// dashboard, the family title with myChildren, the messages title with messages, communication,
// library and scholarships, and finally profile: nine in all.
QList<SidebarRow> sidebarRows(const QList<AppSection>& allowed, const l10n::AppLocalizations& texts)
{
    QList<SidebarRow> rows;
    QList<AppSection> named;
    // Every section row goes through here, so that named records what is already placed for the
    // pass over the leftovers.
    const auto sectionRow = [&](AppSection section) {
        rows.append(SidebarRow {std::nullopt, section});
        named.append(section);
    };
    if (allowed.contains(S::dashboard))
        sectionRow(S::dashboard);
    for (const NavGroup& group : navGroups()) {
        QList<AppSection> members;
        for (AppSection member : group.members)
            if (allowed.contains(member))
                members.append(member);
        // A group without an allowed member gets no title either.
        if (members.isEmpty())
            continue;
        rows.append(SidebarRow {texts.text(group.title), std::nullopt});
        for (AppSection member : members)
            sectionRow(member);
    }
    // Catches allowed sections that belong to no group, so that they stay reachable; profile is
    // held back for the last row.
    for (AppSection section : allowed)
        if (section != S::profile && !named.contains(section))
            sectionRow(section);
    if (allowed.contains(S::profile))
        sectionRow(S::profile);
    return rows;
}

// Takes the first two sections other than profile and messages, so the order passed in decides.
// With the ordered list of a teacher these are dashboard and attendance; a short list may give one
// or none.
QList<AppSection> mobileBarSections(const QList<AppSection>& sections)
{
    QList<AppSection> bar;
    for (AppSection section : sections) {
        if (section == S::profile || section == S::messages)
            continue;
        bar.append(section);
        if (bar.size() == 2)
            break;
    }
    return bar;
}

// A ranked role wins over the account kind, and the kind wins over the roles "student" and
// "parent": kind "parent" with role "student" gives the parent title. Whatever matches nothing,
// such as a staff account without roles, is called a member.
QString roleTitle(
    const l10n::AppLocalizations& texts, const QStringList& roles, const std::optional<QString>& accountKind)
{
    if (const LeadRole* entry = leadRoleEntry(roles))
        return texts.text(entry->title);
    const QString kind = accountKind.value_or(QString());
    if (kind == u"student")
        return texts.roleNameStudent();
    if (kind == u"organization")
        return texts.roleNameOrganization();
    if (kind == u"parent")
        return texts.roleNameParent();
    if (roles.contains(u"student"_s))
        return texts.roleNameStudent();
    if (roles.contains(u"parent"_s))
        return texts.roleNameParent();
    return texts.roleNameMember();
}

// A single role other than these two makes the answer false, as with "parent" and "teacher"
// together. An empty list of roles counts as portal only.
bool isPortalOnly(const QStringList& roles)
{
    for (const QString& role : roles)
        if (role != u"parent" && role != u"student")
            return false;
    return true;
}

// Zero and negative counts give an empty text; 99 is still shown as "99", and 100 becomes "99+".
QString countBadgeText(int count)
{
    if (count < 1)
        return {};
    return count > 99 ? u"99+"_s : QString::number(count);
}

} // namespace quillora::home
