/*
 * Holds the permissions reference as a fixed table and, apart from it, the role tests behind the
 * recycle bin and the document language. The tests never read the table, so editing a line changes
 * no right.
 */
#include "features/settings/domain/settings_rules.h"

using namespace Qt::StringLiterals;

namespace quillora::settings {

namespace {

// Either role is enough, whatever others are held; an empty list gives false.
bool leadsSchool(const QStringList& roles)
{
    return roles.contains(u"principal"_s) || roles.contains(u"proprietor"_s);
}

} // namespace

const QList<PermissionLine>& rolePermissionLines()
{
    using K = l10n::MessageKey;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. It stores message keys, not texts, which lets permissionRolesText follow the language
    // passed to it.
    static const QList<PermissionLine> lines {
        {K::settingsPermissionEnterMarks, {K::roleNameTeacher, K::roleNameClassMaster}},
        {K::settingsPermissionRequestCorrections, {K::roleNameClassMaster, K::roleNameHod}},
        {K::settingsPermissionIssueReportCards, {K::roleNameClassMaster}},
        {K::settingsPermissionSignReportCards, {K::roleNameVicePrincipal, K::roleNamePrincipal}},
        {K::settingsPermissionRegisterCandidates, {K::roleNameSchoolIt}},
        {K::settingsPermissionRecordFeePayment, {K::roleNameAccountant, K::roleNameParent}},
        {K::settingsPermissionConfigureSchool, {K::roleNamePrincipal}},
        {K::settingsPermissionManageEverything, {K::roleNameSuperAdmin}},
    };
    return lines;
}

QString permissionRolesText(const l10n::AppLocalizations& texts, const PermissionLine& line)
{
    QStringList names;
    for (const l10n::MessageKey role : line.roles)
        names << texts.text(role);
    return names.join(u", "_s);
}

bool showsRecycleBin(const QStringList& roles)
{
    return leadsSchool(roles);
}

bool setsSchoolLanguage(const QStringList& roles)
{
    return leadsSchool(roles);
}

} // namespace quillora::settings
