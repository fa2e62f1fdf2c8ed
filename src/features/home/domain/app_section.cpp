/*
 * Describes the pages of the home shell in one constant table and answers questions about them
 * from it. Lookups by section go through info(), which uses the enumerator's value as the index,
 * while sectionFromIdentifier() searches the table in the other direction. The order of the table
 * is therefore both the display order and the link to the enum. The groups of the side navigation
 * are a second, independent list with an order of its own.
 */
#include "features/home/domain/app_section.h"

#include "l10n/app_localizations.h"

#include <array>

using namespace Qt::StringLiterals;

namespace quillora::home {

namespace {

using l10n::MessageKey;

// The identifier is a fixed text for links, while the label is only a message key, so the wording
// depends on the catalogue it is looked up in. The two may differ: grades has the identifier
// "grades" and the label navMarkSheet.
struct SectionInfo {
    AppSection section;
    const char16_t* identifier;
    MessageKey label;
    const char16_t* icon;
    const char16_t* selectedIcon;
};

// One line per section, in display order.
constexpr std::array<SectionInfo, 36> kSections {{
    {AppSection::dashboard, u"dashboard", MessageKey::navDashboard, u"space_dashboard", u"dashboard"},
    {AppSection::myChildren, u"myChildren", MessageKey::navMyChildren, u"family_restroom", u"family_restroom"},
    {AppSection::myFees, u"myFees", MessageKey::navMyFees, u"account_balance_wallet", u"account_balance_wallet"},
    {AppSection::myRecord, u"myRecord", MessageKey::navMyRecord, u"assignment_ind", u"assignment_ind"},
    {AppSection::orgPrograms, u"orgPrograms", MessageKey::navPrograms, u"volunteer_activism", u"volunteer_activism"},
    {AppSection::admissions, u"admissions", MessageKey::navAdmissions, u"how_to_reg", u"how_to_reg"},
    {AppSection::students, u"students", MessageKey::navStudents, u"people_outline", u"people"},
    {AppSection::teachers, u"teachers", MessageKey::navTeachers, u"school", u"school"},
    {AppSection::staff, u"staff", MessageKey::navStaff, u"badge", u"badge"},
    {AppSection::classes, u"classes", MessageKey::navClasses, u"meeting_room", u"meeting_room"},
    {AppSection::departments, u"departments", MessageKey::navDepartments, u"account_tree", u"account_tree"},
    {AppSection::subjects, u"subjects", MessageKey::navSubjects, u"menu_book", u"auto_stories"},
    {AppSection::teachingAssignments, u"teachingAssignments", MessageKey::navTeachingAssignments,
        u"assignment_turned_in", u"assignment_turned_in"},
    {AppSection::lessonNotes, u"lessonNotes", MessageKey::navLessonNotes, u"edit_note", u"edit_note"},
    {AppSection::grades, u"grades", MessageKey::navMarkSheet, u"grading", u"grading"},
    {AppSection::attendance, u"attendance", MessageKey::navAttendance, u"fact_check", u"fact_check"},
    {AppSection::timetable, u"timetable", MessageKey::navTimetable, u"calendar_today", u"calendar_month"},
    {AppSection::discipline, u"discipline", MessageKey::navDiscipline, u"gavel", u"gavel"},
    {AppSection::guidance, u"guidance", MessageKey::navGuidance, u"psychology", u"psychology"},
    {AppSection::reportCards, u"reportCards", MessageKey::navReportCards, u"description", u"description"},
    {AppSection::reportTemplates, u"reportTemplates", MessageKey::tbTitle, u"dashboard_customize",
        u"dashboard_customize"},
    {AppSection::promotion, u"promotion", MessageKey::navPromotion, u"trending_up", u"trending_up"},
    {AppSection::academiaClass, u"academiaClass", MessageKey::navAcademiaClass, u"class", u"class"},
    {AppSection::academiaDepartment, u"academiaDepartment", MessageKey::navAcademiaDepartment, u"domain", u"domain"},
    {AppSection::academiaSubclass, u"academiaSubclass", MessageKey::navAcademiaSubclass, u"view_module",
        u"view_module"},
    {AppSection::academiaSubjects, u"academiaSubjects", MessageKey::navAcademiaSubjects, u"library_books",
        u"library_books"},
    {AppSection::finance, u"finance", MessageKey::navFinance, u"payments", u"payments"},
    {AppSection::payroll, u"payroll", MessageKey::navPayroll, u"request_quote", u"request_quote"},
    {AppSection::messages, u"messages", MessageKey::navMessages, u"chat_bubble_outline", u"chat_bubble"},
    {AppSection::communication, u"communication", MessageKey::navCommunication, u"campaign", u"campaign"},
    {AppSection::library, u"library", MessageKey::navLibrary, u"local_library", u"local_library"},
    {AppSection::scholarships, u"scholarships", MessageKey::navScholarships, u"workspace_premium",
        u"workspace_premium"},
    {AppSection::analytics, u"analytics", MessageKey::navAnalytics, u"bar_chart", u"analytics"},
    {AppSection::schoolProfile, u"schoolProfile", MessageKey::navSchoolProfile, u"apartment", u"apartment"},
    {AppSection::settings, u"settings", MessageKey::navSettings, u"settings", u"settings"},
    {AppSection::profile, u"profile", MessageKey::navProfile, u"person_outline", u"person"},
}};

// Relies on each table line standing at the position of its enumerator: dashboard is 0 and
// myRecord is 3. Nothing checks this at run time, so a line in the wrong place would give a
// section the label and icons of another. A new section needs its enumerator and its line at the
// same position, a larger array size here, and a larger bit set in role_sections.cpp.
const SectionInfo& info(AppSection section)
{
    return kSections[std::size_t(section)];
}

} // namespace

const QList<AppSection>& allSections()
{
    // Built from the table on the first call and kept for the rest of the run, so callers may hold
    // on to the reference.
    static const QList<AppSection> sections = [] {
        QList<AppSection> all;
        for (const SectionInfo& entry : kSections)
            all.append(entry.section);
        return all;
    }();
    return sections;
}

QString identifier(AppSection section)
{
    return QString::fromUtf16(info(section).identifier);
}

// Compares the whole text exactly: "reportCards" finds its section, while "reportcards" or an
// empty text finds none. Callers have to handle none, since the text can come from outside the
// program, as in a notification.
std::optional<AppSection> sectionFromIdentifier(QStringView identifier)
{
    for (const SectionInfo& entry : kSections)
        if (identifier == QStringView(entry.identifier))
            return entry.section;
    return std::nullopt;
}

// Gives the key and not the text, so that the caller chooses the catalogue; localizedLabel() does
// both steps.
l10n::MessageKey labelKey(AppSection section)
{
    return info(section).label;
}

QString localizedLabel(AppSection section, const l10n::AppLocalizations& texts)
{
    return texts.text(labelKey(section));
}

QString sectionIcon(AppSection section)
{
    return QString::fromUtf16(info(section).icon);
}

// Many sections use the same icon in both states, such as finance with "payments"; others change
// it, as students does from "people_outline" to "people".
QString sectionSelectedIcon(AppSection section)
{
    return QString::fromUtf16(info(section).selectedIcon);
}

// Names the four sections one by one instead of testing a range, so the answer does not depend on
// their positions in the enum.
bool isAcademiaSection(AppSection section)
{
    return section == AppSection::academiaClass || section == AppSection::academiaDepartment
        || section == AppSection::academiaSubclass || section == AppSection::academiaSubjects;
}

// Dashboard and profile are left out on purpose of the layout: sidebarRows() puts them first and
// last itself. Each other section stands in exactly one group; one listed twice would get two
// rows, and one listed nowhere would land after the groups. Members keep the order written here,
// so attendance comes before grades although the enum has them the other way round.
const QList<NavGroup>& navGroups()
{
    using S = AppSection;
    static const QList<NavGroup> groups {
        {MessageKey::navGroupFamily, {S::myChildren, S::myFees, S::myRecord, S::orgPrograms}},
        {MessageKey::navGroupDaily, {S::attendance, S::grades, S::lessonNotes, S::timetable}},
        {MessageKey::navGroupPeople, {S::admissions, S::students, S::classes, S::teachers, S::staff}},
        {MessageKey::navGroupResults,
            {S::reportCards, S::academiaClass, S::academiaDepartment, S::academiaSubclass, S::academiaSubjects,
                S::reportTemplates, S::promotion}},
        {MessageKey::navGroupStudentLife, {S::discipline, S::guidance}},
        {MessageKey::navGroupMoney, {S::finance, S::payroll}},
        {MessageKey::navGroupMessages, {S::messages, S::communication, S::library, S::scholarships}},
        {MessageKey::navGroupInsight, {S::analytics}},
        {MessageKey::navGroupSetup,
            {S::subjects, S::departments, S::teachingAssignments, S::schoolProfile, S::settings}},
    };
    return groups;
}

} // namespace quillora::home
