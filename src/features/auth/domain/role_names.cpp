/*
 * Turns a stored role code into text through one fixed table that pairs codes with message keys;
 * the catalogue passed in supplies the wording. roleName reports a code outside the table as none,
 * and listedRoleText builds on it, so a list has something to show for such a code too.
 */
#include "features/auth/domain/role_names.h"

#include "features/auth/domain/role_codes.h"
#include "l10n/app_localizations.h"

#include <array>
#include <utility>

namespace quillora::auth {

std::optional<QString> roleName(const l10n::AppLocalizations& texts, const QString& code)
{
    using K = l10n::MessageKey;
    // The size must equal the number of rows: spare pairs would hold an empty code and match an
    // empty `code`.
    static const std::array<std::pair<QLatin1String, K>, 14> names {{
        {role::principal, K::roleNamePrincipal},
        {role::proprietor, K::roleNameProprietor},
        {role::vicePrincipal, K::roleNameVicePrincipal},
        {role::disciplineMaster, K::roleNameDisciplineMaster},
        {role::guidanceCounselor, K::roleNameGuidanceCounselor},
        {role::hod, K::roleNameHod},
        {role::classMaster, K::roleNameClassMaster},
        {role::accountant, K::roleNameAccountant},
        {role::secretary, K::roleNameSecretary},
        {role::schoolIt, K::roleNameSchoolIt},
        {role::teacher, K::roleNameTeacher},
        {role::parent, K::roleNameParent},
        {role::student, K::roleNameStudent},
        {role::superAdmin, K::roleNameSuperAdmin},
    }};
    for (const auto& [stored, key] : names) {
        if (code == stored)
            return texts.text(key);
    }
    return std::nullopt;
}

QString listedRoleText(const l10n::AppLocalizations& texts, const QString& code)
{
    // "platform_admin" has no row above, so it is shown as "platform admin".
    return roleName(texts, code).value_or(QString(code).replace(u'_', u' '));
}

} // namespace quillora::auth
